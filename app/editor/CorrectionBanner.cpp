#include "app/editor/CorrectionBanner.h"

#include "app/widgets/Symbols.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace lumetra {
namespace {

QString tr(const char* text, int n = -1) { return QCoreApplication::translate("CorrectionBanner", text, nullptr, n); }

} // namespace

CorrectionBannerContent correctionBannerContent(CorrectionMode mode, int64_t listed, bool listStale)
{
    const int n = int(std::min<int64_t>(listed, INT32_MAX));
    if (mode == CorrectionMode::spelling) {
        // Spelling only: the dictionaries check no grammar.
        //: Banner over the titles the spelling check flags.
        QString text = tr("Correcting spelling: %n titles listed", n);
        //: Banner over the one title the spelling check flags.
        if (n == 1) text = tr("Correcting spelling: 1 title listed");
        return {QStringLiteral("textformat.abc.dottedunderline"), text, listStale};
    }
    //: Banner over the titles that do not fit the display.
    return {QStringLiteral("exclamationmark.triangle.fill"), tr("Correcting the titles that do not fit: %n listed", n),
            listStale};
}

CorrectionBanner::CorrectionBanner(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    symbol_ = new QLabel;
    text_ = new QLabel;
    //: Lists again the titles of the correction mode.
    update_ = new QPushButton(tr("Update"));
    update_->setToolTip(tr("List again only the titles still to correct"));
    //: Leaves the correction mode.
    done_ = new QPushButton(tr("Done"));
    done_->setToolTip(tr("Back to every title"));
    row->addWidget(symbol_);
    row->addWidget(text_);
    row->addStretch(1);
    row->addWidget(update_);
    row->addWidget(done_);
    update_->hide();
    connect(update_, &QPushButton::clicked, this, &CorrectionBanner::updateClicked);
    connect(done_, &QPushButton::clicked, this, &CorrectionBanner::doneClicked);
    restyle();
}

void CorrectionBanner::setContent(const CorrectionBannerContent& content)
{
    const bool symbolChanged = content.symbol != content_.symbol;
    content_ = content;
    text_->setText(content.text);
    update_->setVisible(content.showsUpdate);
    if (symbolChanged) restyle();
}

void CorrectionBanner::restyle()
{
    QFont callout = font();
    callout.setPointSizeF(font().pointSizeF() * 12.0 / 13.0);
    callout.setWeight(QFont::Medium);
    text_->setFont(callout);
    QPalette labels = palette();
    labels.setColor(QPalette::WindowText, Qt::white);
    text_->setPalette(labels);
    symbol_->setPixmap(symbolPixmap(content_.symbol, Qt::white, 14, devicePixelRatioF()));

    // Buttons on white, their labels in the accent colour; Update a little softer than Done.
    const QColor accent = palette().color(QPalette::Highlight);
    auto style = [&](QPushButton* button, double opacity) {
        QFont small = button->font();
        small.setPointSizeF(font().pointSizeF() * 11.0 / 13.0);
        button->setFont(small);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(255, 255, 255, %2); "
                                             "border: none; border-radius: 5px; padding: 2px 10px; }")
                                  .arg(accent.name())
                                  .arg(qRound(opacity * 255)));
    };
    style(update_, 0.85);
    style(done_, 1.0);
}

void CorrectionBanner::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        // Restyling sets fonts of children only, so it cannot loop.
        restyle();
    }
}

void CorrectionBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.85);
    painter.fillRect(rect(), accent);
}

} // namespace lumetra
