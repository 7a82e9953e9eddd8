// Not a test: shows a text field's context menu with Qt's texts in Serbian and saves it as
// "qt-context-menu-sr.png". The menu is a window of its own, so the picture is taken from
// the screen, which needs a real display. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 800x600x24" build/dev/tests/qt_translation_screenshot docs/screenshots
#include "app/hooks/qt_translation.h"
#include "app/theme/app_theme.h"
#include "app/theme/ui/app_theme_applier.h"
#include "test_environment.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    // The test environment would pick the offscreen platform, which cannot grab the screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    korvik::testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    const QString data = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/data");
    if (!korvik::app::installQtTranslation(data))
        return 1;
    QFontDatabase::addApplicationFont(data + QStringLiteral("/assets/fonts/Roboto-Regular.ttf"));
    QApplication::setFont(QFont(QStringLiteral("Roboto"), 11));
    korvik::theme::applyAppTheme(app, korvik::theme::buildAppTheme(korvik::theme::Brightness::Light,
                                                                   korvik::theme::AppAccent::Blue,
                                                                   korvik::theme::ThemePalette()));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Trevalo - Korvik"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new QLabel(QStringLiteral("Naziv klijenta")));
    auto *field = new QLineEdit(QStringLiteral("Trevalo d.o.o."));
    layout->addWidget(field);
    layout->addStretch();
    window.setGeometry(40, 40, 520, 300);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    field->setFocus();
    field->setSelection(0, 7);

    const QPoint at = field->rect().center() - QPoint(field->width() / 4, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QCoreApplication::sendEvent(field, &event);
    QTest::qWait(600);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return 3;
    const QRect area = window.frameGeometry().united(menu->geometry()).adjusted(-8, -8, 8, 8);
    const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return shot.save(out + QStringLiteral("/qt-context-menu-sr.png")) ? 0 : 4;
}
