#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace korvik::design {
class DesignLabel;
}

namespace korvik::clients {

// A small display of a client: the name on one line, cut with an ellipsis, and, when the tax
// number is not blank, a second line in small type: "PIB" (or "Tax ID" for a foreign
// client), ": " and the trimmed number.
class ClientIdentity : public QWidget
{
    Q_OBJECT

public:
    ClientIdentity(const QString &name, const std::optional<QString> &taxId, bool foreign, QWidget *parent = nullptr);

    // The second line, absent for a blank or missing tax number.
    static std::optional<QString> taxLine(const std::optional<QString> &taxId, bool foreign);

    design::DesignLabel *nameLabel() const { return m_name; }
    // Null without a second line.
    design::DesignLabel *taxLabel() const { return m_tax; }

private:
    design::DesignLabel *m_name;
    design::DesignLabel *m_tax = nullptr;
};

} // namespace korvik::clients
