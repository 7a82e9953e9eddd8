/*
 * Builds the display of a client's name and tax number and decides whether there is a second line.
 * The constructor asks `taxLine` for the text and makes the tax label only if one comes back, so
 * the static function can be used alone for the same text.
 */
#include "features/clients/presentation/client_identity.h"

#include "app/design/design_colors.h"
#include "app/design/design_label.h"
#include "app/design/design_typography.h"
#include "features/clients/domain/client_enums.h"

#include <QVBoxLayout>

namespace korvik::clients {

std::optional<QString> ClientIdentity::taxLine(const std::optional<QString> &taxId, bool foreign)
{
    // A number made only of blanks counts as missing, as the trimmed text is what is tested.
    const QString number = taxId ? taxId->trimmed() : QString();
    if (number.isEmpty())
        return std::nullopt;
    const ClientMarket market = foreign ? ClientMarket::foreign : ClientMarket::domestic;
    return market.taxIdLabel() + QStringLiteral(": ") + number;
}

ClientIdentity::ClientIdentity(const QString &name, const std::optional<QString> &taxId, bool foreign, QWidget *parent)
    : QWidget(parent), m_name(new design::DesignLabel(name, 1))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_name->setObjectName(QStringLiteral("clientIdentityName"));
    // Ignoring the width hint lets a long name shrink with the column instead of widening it.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_name);
    if (const auto line = taxLine(taxId, foreign)) {
        m_tax = new design::DesignLabel(*line, 1);
        m_tax->setObjectName(QStringLiteral("clientIdentityTax"));
        m_tax->setInk([](const design::DesignColors &colors) { return colors.onSurfaceVariant; });
        m_tax->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_tax->setFont(design::designFont(design::TextStyle::BodySmall, m_tax->font()));
        column->addWidget(m_tax);
    }
}

} // namespace korvik::clients
