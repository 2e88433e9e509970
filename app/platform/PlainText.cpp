#include "app/platform/PlainText.h"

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

} // namespace lumetra::plainText
