#include "app/platform/PlainText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace lumetra::plainText {

void keep(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        // A plain label follows no link, whatever the box asked of it.
        informative->setOpenExternalLinks(false);
    }
}

QString toolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QString menuText(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    return escaped;
}

namespace {

constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);

// The embeddings, overrides and isolates (LRE RLE PDF LRO RLO, LRI RLI FSI PDI).
bool isDirectionControl(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// `name` without direction controls and control characters.
QString written(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (isDirectionControl(c.unicode())) continue;
        if (c.category() == QChar::Other_Control) {
            if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85)) out += u' ';
            continue;
        }
        out += c;
    }
    return out;
}

QString isolate(const QString& text) { return firstStrongIsolate + text + popDirectionalIsolate; }

} // namespace

QString isolatedName(const QString& name) { return isolate(written(name)); }

QString menuName(const QString& name, const QFont& font)
{
    const QFontMetrics metrics(font);
    // About forty characters: a long name keeps its start and its extension.
    const QString shown = metrics.elidedText(written(name), Qt::ElideMiddle, 40 * metrics.averageCharWidth());
    return isolate(menuText(shown));
}

} // namespace lumetra::plainText
