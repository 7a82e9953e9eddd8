// The central bank's exchange-rate page as a server could send it: the tokenizer and the
// list reader on arbitrary text. Neither fails; the tokens written out again (tags bare, text
// with its "&", "<" and ">" escaped) read back as the same tokens; every rate the list gives
// is positive.

#include "features/invoices/domain/html_tokenizer.h"
#include "features/invoices/domain/nbs_rate_list.h"
#include "fuzz_support.h"

using namespace korvik;
using invoices::HtmlToken;

namespace {

QString written(const QList<HtmlToken> &tokens)
{
    QString out;
    for (const HtmlToken &token : tokens) {
        switch (token.kind) {
        case HtmlToken::Kind::StartTag:
            out += QLatin1Char('<') + token.name + QLatin1Char('>');
            break;
        case HtmlToken::Kind::EndTag:
            out += QLatin1String("</") + token.name + QLatin1Char('>');
            break;
        case HtmlToken::Kind::Text: {
            QString text = token.text;
            text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
            text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
            text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
            out += text;
            break;
        }
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString page = fuzz::text(data, size);
    const QList<HtmlToken> tokens = invoices::tokenizeHtml(page);
    for (const HtmlToken &token : tokens) {
        fuzz::require(token.kind == HtmlToken::Kind::Text ? !token.text.isEmpty() && token.name.isEmpty()
                                                          : !token.name.isEmpty() && token.text.isEmpty(),
                      "a tag has a name, a text its characters");
    }
    fuzz::require(invoices::tokenizeHtml(written(tokens)) == tokens, "tokens written out read back the same");

    const invoices::NbsRateList list = invoices::readNbsRateList(page);
    for (const invoices::NbsRateRow &row : list.rows) {
        const std::optional<qint64> rate = list.ratePerUnitScaled(row.currency);
        fuzz::require(!rate || *rate > 0, "a rate is positive");
    }
    return 0;
}
