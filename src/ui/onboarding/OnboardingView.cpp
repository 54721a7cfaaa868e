// SPDX-License-Identifier: GPL-3.0-or-later
#include "OnboardingView.h"

#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/Hairline.h"
#include "ui/kit/LogoMark.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/SymbolLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The rounded tile behind a feature's glyph.
class GlyphTile : public SymbolLabel {
public:
    // An accent glyph of 12 px centred in a 26 by 26 frame, so 7 px of tile shows around it on
    // each side.
    GlyphTile(const QString& symbol, QWidget* parent)
        : SymbolLabel(symbol, 12, &Palette::accent, QSize(26, 26), parent)
    {
        setWeight(Symbols::Weight::semibold);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The painter is scoped to end before SymbolLabel paints, since a widget can have only
            // one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The accentDim tile is drawn first, so the glyph lands on top of it.
            RoundedShape::continuous(QRectF(rect()), 7).fill(painter, Palette::of(this).accentDim);
        }
        SymbolLabel::paintEvent(event);
    }
};

// The warm-tinted card that holds the permission texts.
class PermissionCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor warm = Palette::of(this).warm;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const RoundedShape shape = RoundedShape::continuous(QRectF(rect()), 9);
        // Filled with the warm role at 8% opacity and edged by a 1 px border at 30%, both read at
        // paint time.
        shape.fill(painter, Palette::withOpacity(warm, 0.08));
        shape.strokeBorder(painter, 1.0, Palette::withOpacity(warm, 0.3));
    }
};

// The keys are looked up through the localization manager on each relabel, never stored as text.
struct Feature {
    const char* symbol;
    const char* titleKey;
    const char* bodyKey;
};

// One feature row per entry, listed from top to bottom in this order.
constexpr Feature features[] = {
    {"slider.vertical.3", "onboarding.feature1.title", "onboarding.feature1.body"},
    {"hifispeaker", "onboarding.feature2.title", "onboarding.feature2.body"},
    {"waveform", "onboarding.feature3.title", "onboarding.feature3.body"},
};

} // namespace

OnboardingView::OnboardingView(AppSettings& settings, LocalizationManager& localization,
                               std::function<void()> openSoundSettings, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_localization(localization),
      m_openSoundSettings(std::move(openSoundSettings))
{
    setFixedSize(pageSize);
    // Top to bottom: header, hairline, feature list, permission card, hairline, start button.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(buildHeader());
    page->addWidget(new Hairline);
    // Stretch factor 1: the feature list alone takes the height the fixed page leaves after the
    // other parts.
    page->addWidget(buildFeatures(), 1);
    page->addLayout(buildPermissionCard());
    page->addWidget(new Hairline);
    page->addLayout(buildStartButton());

    // Runs only after every builder has queued its setter in m_relabel, so all texts are filled
    // before the page first shows; each languageChanged runs them all again.
    relabel();
    connect(&m_localization, &LocalizationManager::languageChanged, this, &OnboardingView::relabel);
}

RoleLabel* OnboardingView::textLabel(const char* key, qreal size, QFont::Weight weight, RoleLabel::Role role)
{
    // Created with empty text; the closure queued below fills it in, and the label's height
    // follows its wrapped text.
    auto* label = new RoleLabel(QString(), size, weight, role);
    label->setHeightFollowsText(true);
    // The key is copied into the closure, so relabel can set the label's text again for any later
    // language.
    m_relabel.push_back(
        [this, label, key = QString::fromLatin1(key)] { label->setText(m_localization.t(key)); });
    return label;
}

QVBoxLayout* OnboardingView::buildHeader()
{
    auto* header = new QVBoxLayout;
    header->setContentsMargins(0, 20, 0, 16);
    header->setSpacing(9);
    header->addWidget(new LogoMark(60), 0, Qt::AlignHCenter);
    RoleLabel* title = textLabel("onboarding.title", 17, QFont::DemiBold, &Palette::textPrimary);
    title->setAlignment(Qt::AlignHCenter);
    header->addWidget(title);
    RoleLabel* subtitle = textLabel("onboarding.subtitle", 10.5, QFont::Medium, &Palette::textSecondary);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    // The subtitle's lines alone keep clear of the page's sides.
    subtitle->setContentsMargins(28, 0, 28, 0);
    header->addWidget(subtitle);
    return header;
}

QScrollArea* OnboardingView::buildFeatures()
{
    // The features scroll when the page is too short for them; everything else stays put.
    m_features = new QScrollArea;
    m_features->setFrameShape(QFrame::NoFrame);
    // Neither bar is ever shown; the list still scrolls when it is taller than the viewport.
    m_features->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_features->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_features->viewport()->setAutoFillBackground(false);
    // The filter sees the viewport's resizes, so the list is resized to its width each time.
    m_features->viewport()->installEventFilter(this);
    auto* featureList = new QWidget;
    auto* featureLayout = new QVBoxLayout(featureList);
    featureLayout->setContentsMargins(20, 14, 20, 14);
    featureLayout->setSpacing(9);
    for (const Feature& feature : features)
        featureLayout->addLayout(
            buildFeatureRow(feature.symbol, feature.titleKey, feature.bodyKey, featureList));
    // When the rows need less height than the viewport, the stretch takes the rest and keeps them
    // at the top.
    featureLayout->addStretch(1);
    m_features->setWidget(featureList);
    // The page's own background shows through the list (the scroll area makes its widget opaque).
    featureList->setAutoFillBackground(false);
    return m_features;
}

QHBoxLayout* OnboardingView::buildFeatureRow(const char* symbol, const char* titleKey, const char* bodyKey,
                                             QWidget* list)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Aligned to the top, so the tile stays beside the title however many lines the body wraps to.
    row->addWidget(new GlyphTile(QString::fromLatin1(symbol), list), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(titleKey, 11.5, QFont::DemiBold, &Palette::textPrimary));
    RoleLabel* body = textLabel(bodyKey, 9.5, QFont::Medium, &Palette::textSecondary);
    body->setWordWrap(true);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    return row;
}

QVBoxLayout* OnboardingView::buildPermissionCard()
{
    // What can keep Quillmere from reading a stream, and the way to the sound settings.
    auto* cardOuter = new QVBoxLayout;
    cardOuter->setContentsMargins(20, 0, 20, 12);
    auto* card = new PermissionCard;
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(11, 11, 11, 11);
    cardLayout->setSpacing(8);
    auto* cardTitle = new QHBoxLayout;
    cardTitle->setSpacing(6);
    cardTitle->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 10, &Palette::warm, QSize(10, 10)));
    cardTitle->addWidget(
        textLabel("onboarding.permission.title", 11, QFont::DemiBold, &Palette::textPrimary));
    cardTitle->addStretch(1);
    cardLayout->addLayout(cardTitle);
    RoleLabel* cardBody =
        textLabel("onboarding.permission.body", 9.5, QFont::Medium, &Palette::textSecondary);
    cardBody->setWordWrap(true);
    cardLayout->addWidget(cardBody);
    m_permission = new PlainButton(QString(), 9.5, QFont::Medium, &Palette::warm);
    // Queued with the labels' setters, so the button's text also follows a language change.
    m_relabel.push_back(
        [this] { m_permission->setText(m_localization.t(QStringLiteral("onboarding.permission.action"))); });
    // With no sound-settings callback given, the click does nothing.
    connect(m_permission, &QAbstractButton::clicked, this, [this] {
        if (m_openSoundSettings)
            m_openSoundSettings();
    });
    cardLayout->addWidget(m_permission, 0, Qt::AlignLeft);
    cardOuter->addWidget(card);
    return cardOuter;
}

QVBoxLayout* OnboardingView::buildStartButton()
{
    auto* startRow = new QVBoxLayout;
    startRow->setContentsMargins(20, 12, 20, 12);
    m_start = new PlainButton(QString(), 12, QFont::DemiBold, &Palette::canvasDeep);
    // An opaque accent fill with corner radius 8 behind text in canvasDeep.
    m_start->setFill(&Palette::accent, 1.0, 8);
    m_start->setPadding(QMargins(0, 9, 0, 9));
    // Expanding horizontally, the button spans the row between its 20 px side margins.
    m_start->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_relabel.push_back([this] { m_start->setText(m_localization.t(QStringLiteral("onboarding.start"))); });
    connect(m_start, &QAbstractButton::clicked, this, &OnboardingView::start);
    startRow->addWidget(m_start);
    return startRow;
}

void OnboardingView::relabel()
{
    for (const auto& apply : m_relabel)
        apply();
    // New texts wrap to new heights, so the list is measured again after every relabel.
    layoutFeatures();
}

void OnboardingView::layoutFeatures()
{
    // The list takes the height its wrapped texts need at the viewport's width, so a long
    // translation scrolls instead of squeezing the rows.
    QWidget* list = m_features->widget();
    const int width = m_features->viewport()->width();
    // Word-wrapped bodies give the layout a height-for-width; at a 300 px viewport it returns the
    // height the rows wrap to at 300 px, margins included.
    const int needed = list->layout()->hasHeightForWidth() ? list->layout()->totalHeightForWidth(width)
                                                           : list->sizeHint().height();
    // Never shorter than the viewport, so the stretch fills the gap; taller only when the texts
    // need it, and then it scrolls.
    list->resize(width, std::max(needed, m_features->viewport()->height()));
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Layouts leave out widgets that were never shown, so the heights measured before the page
    // first appears are those of empty rows.
    layoutFeatures();
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the viewport's resizes trigger a relayout; the event is passed on, never consumed.
    if (watched == m_features->viewport() && event->type() == QEvent::Resize)
        layoutFeatures();
    return QWidget::eventFilter(watched, event);
}

void OnboardingView::start()
{
    // The flag is stored before started is emitted, so any receiver that reads the settings
    // already sees onboarding as completed.
    m_settings.setHasCompletedOnboarding(true);
    Q_EMIT started();
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.canvas);
    // A diagonal wash over the canvas: accent at 6% at the top-left, clear at the middle, warm at
    // 4% at the bottom-right.
    QLinearGradient wash(rect().topLeft(), rect().bottomRight());
    wash.setColorAt(0.0, Palette::withOpacity(palette.accent, 0.06));
    wash.setColorAt(0.5, Qt::transparent);
    wash.setColorAt(1.0, Palette::withOpacity(palette.warm, 0.04));
    painter.fillRect(rect(), wash);
}
