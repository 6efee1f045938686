/*
 * Turns one opportunity record into a vertical stack of titled cards, all built in the
 * constructor. Each part follows the same path: a column of rows is created, filled from the
 * record, then handed to the `section` helper, which wraps it in a card. Values that have a
 * provenance go through FieldValueRow, plain facts through DetailRow, and list entries that could
 * not be read get a visible placeholder. Texts are picked in the language current at construction,
 * so another language needs a new column.
 */
#include "opportunities/listing_column.h"

#include "kit/format/formatters.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/clamped_text.h"
#include "kit/widgets/collapsible_section.h"
#include "kit/widgets/expandable_text.h"
#include "kit/widgets/flow_layout.h"
#include "opportunities/detail_layout.h"
#include "opportunities/detail_row.h"
#include "opportunities/field_value_row.h"
#include "opportunities/opportunity_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tsy::opportunities {

namespace {


using detaillayout::add;
using detaillayout::column;

QLabel *muted(const QString &text, QWidget *parent)
{
    return kit::styledLabel(text, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant, parent);
}

// The parent may be null when the caller hands the label straight to iconLine, which adopts it.
QLabel *selectable(const QString &text, kit::TextStyle style, QWidget *parent)
{
    auto *label = kit::styledLabel(text, style, &kit::ColorScheme::onSurface, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// Sets a small icon before a label and takes the label over: it becomes a child of the returned
// line, whatever its parent was. The icon is aligned to the top so that it stays by the first line
// when the text wraps.
QWidget *iconLine(kit::Icon icon, QLabel *label, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kit::Spacing::item);
    row->addWidget(new kit::IconGlyph(icon, 16, &kit::ColorScheme::onSurfaceVariant, line), 0, Qt::AlignTop);
    label->setParent(line);
    row->addWidget(label, 1);
    return line;
}

} // namespace

ListingColumn::ListingColumn(const OpportunityDetail &d, const CountryName &countryName, QWidget *parent) : QWidget(parent)
{
    const auto l = text::current();
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kit::Spacing::section);
    // Adds the card to the layout and to sections_ in one step, so sections() follows the order on
    // the page. There are 8 cards, or 7 when nothing was extracted by AI, so a card's index is not
    // fixed: Eligibility is at 3 in the first case and at 2 in the second.
    auto section = [this, box](const QString &title, QWidget *child) {
        auto *card = new kit::SectionCard({.title = title, .child = child}, this);
        box->addWidget(card);
        sections_ << card;
    };

    // 1. Overview.
    auto *overview = column(this, kit::Spacing::field);
    if (d.overview.summary)
        add(overview, new FieldValueRow(*d.overview.summary, d.field(QStringLiteral("summary")), overview));
    // The AI summary has its own row under the listing's summary, so each keeps its own provenance
    // chip and excerpt. A field without text still gives a row, with an empty value.
    if (const FieldValue *aiSummary = d.field(QStringLiteral("ai_summary")))
        add(overview, new FieldValueRow(aiSummary->valueText.value_or(QString()), aiSummary, overview));
    // Joins only the parts that exist: "Lyon" with the code "FR" reads "Lyon, France" when
    // countryName gives "France", and "Lyon, FR" when no countryName function was passed. With
    // neither part the text is empty, which DetailRow turns into "Not specified".
    QStringList place;
    if (d.overview.locationText && !d.overview.locationText->isEmpty())
        place << *d.overview.locationText;
    if (d.overview.countryCode)
        place << (countryName ? countryName(*d.overview.countryCode) : *d.overview.countryCode);
    add(overview, new DetailRow(l.pick("Lieu", "Location"), place.join(QStringLiteral(", ")), overview));
    add(overview, new DetailRow(l.pick("Mode de travail", "Work mode"), workModeLabel(l, d.overview.workMode), overview));
    add(overview, new DetailRow(l.pick("Publiée le", "Published on"), kit::formatDate(l, d.overview.publishedOn), overview));
    if (d.overview.description && !d.overview.description->isEmpty()) {
        auto *full = new kit::CollapsibleSection(l.pick("Texte complet de l'annonce", "Full listing text"), false, overview);
        auto *text = new kit::ExpandableText(*d.overview.description, {.maxLines = 8}, full);
        text->setObjectName(QStringLiteral("listingText"));
        full->setContent(text);
        add(overview, full);
    }
    section(l.pick("Aperçu", "Overview"), overview);

    // 2. Deadline.
    auto *deadline = column(this, kit::Spacing::field);
    // The date shown comes from the record itself; the "deadline_on" field only adds the chip and
    // excerpt, and may be absent.
    add(deadline, new FieldValueRow(kit::formatDate(l, d.deadlineDate), d.field(QStringLiteral("deadline_on")), deadline));
    section(l.pick("Date limite", "Deadline"), deadline);

    // 3. What an AI extracted, in the record's order (the AI summary is in the overview).
    auto *extracted = column(this, kit::Spacing::field);
    bool anyExtracted = false;
    for (const auto &[name, value] : d.fields) {
        // Fields not extracted by AI are left out here, and ai_summary already has its row in the
        // first card.
        if (!value.isAiExtracted() || name == QLatin1String("ai_summary"))
            continue;
        anyExtracted = true;
        add(extracted, kit::styledLabel(detailFieldLabel(l, name), &kit::TextStyles::labelLarge, &kit::ColorScheme::onSurface,
                                        extracted));
        // A field without text keeps its row and its chip, with "not specified" as the value.
        add(extracted, new FieldValueRow(value.valueText ? detailFieldValueText(l, name, *value.valueText, countryName)
                                                         : notSpecifiedText(l),
                                         &value, extracted));
    }
    // The column is already a child of this widget, so an unused one must be deleted: outside any
    // layout, it would remain as a stray child at the top left corner.
    if (anyExtracted)
        section(l.pick("Informations extraites par l'IA", "Information extracted by AI"), extracted);
    else
        delete extracted;

    // 4. Eligibility, in the listing's own words.
    auto *eligibility = column(this, kit::Spacing::item);
    if (!d.clauses.isEmpty()) {
        // The label is created without a parent because iconLine gives it one at once.
        for (const QString &clause : d.clauses)
            add(eligibility, iconLine(kit::icons::chevronRight, selectable(clause, &kit::TextStyles::bodyMedium, nullptr), eligibility));
        add(eligibility, kit::styledLabel(l.pick("Clauses reproduites mot pour mot depuis l'annonce.",
                                                 "Clauses reproduced word for word from the listing."),
                                          &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, eligibility));
    } else {
        add(eligibility, muted(noPublishedCriteriaText(l), eligibility));
    }
    section(l.pick("Éligibilité", "Eligibility"), eligibility);

    // 5. Qualifications, by kind in the record's order.
    auto *qualifications = column(this, kit::Spacing::item);
    // The card is shown even without entries, so the reader sees that the listing names none.
    if (d.qualifications.empty())
        add(qualifications, muted(notSpecifiedText(l), qualifications));
    for (const auto &[kind, items] : d.qualifications) {
        add(qualifications, kit::styledLabel(qualificationLabel(l, kind), &kit::TextStyles::labelLarge,
                                             &kit::ColorScheme::onSurface, qualifications));
        auto *chips = new QWidget(qualifications);
        auto *flow = new kit::FlowLayout(chips, kit::Spacing::item, kit::Spacing::item);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto &entry : items) {
            const LabelledItem *read = kit::recordOf(entry);
            if (!read) {
                // A qualification that could not be read is said as such among the others.
                auto *chip = new kit::Chip(kit::Chip::Kind::action, kit::unreadableItemText(), chips);
                // Kept out of the Tab order like the readable chips, since pressing it does
                // nothing.
                chip->setFocusPolicy(Qt::NoFocus);
                chip->setObjectName(QStringLiteral("unreadableRow"));
                flow->addWidget(chip);
                continue;
            }
            const LabelledItem &item = *read;
            auto *chip = new kit::Chip(kit::Chip::Kind::action, qualificationItemText(l, kind, item.label), chips);
            chip->setFocusPolicy(Qt::NoFocus); // nothing to press: the words are its description
            // Qt tooltips can take text that looks like HTML for rich text, hence plainToolTip for
            // the listing's own words. The accessible description gives the same words to those
            // who cannot hover.
            chip->setToolTip(text::plainToolTip(item.originalText));
            chip->setAccessibleDescription(item.originalText);
            flow->addWidget(chip);
        }
        add(qualifications, chips);
    }
    section(l.pick("Qualifications demandées", "Required qualifications"), qualifications);

    // 6. Documents.
    auto *documents = column(this, kit::Spacing::field);
    if (d.documentsRequired.empty())
        add(documents, muted(notSpecifiedText(l), documents));
    for (const auto &entry : d.documentsRequired) {
        const LabelledItem *read = kit::recordOf(entry);
        if (!read) {
            // An entry holds either the record or its read failure. std::get is called only after
            // recordOf returned null, as it throws when the variant holds the other type.
            add(documents, new kit::UnreadableRow(std::get<kit::ItemReadFailure>(entry), documents));
            continue;
        }
        const LabelledItem &item = *read;
        auto *row = new QWidget(documents);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(kit::Spacing::field);
        line->addWidget(new kit::IconGlyph(kit::icons::description, 20, &kit::ColorScheme::onSurfaceVariant, row), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(kit::Spacing::hairline);
        texts->addWidget(kit::styledLabel(item.label, &kit::TextStyles::bodyLarge, &kit::ColorScheme::onSurface, row));
        // The original wording is held to 2 lines under the label. Its colour is passed as a
        // function, so it is looked up in the theme current at each call.
        texts->addWidget(new kit::ClampedText(item.originalText, 2, kit::textStylesOf().bodySmall,
                                              [] { return kit::currentTheme().scheme.onSurfaceVariant; }, row));
        line->addLayout(texts, 1);
        add(documents, row);
    }
    section(l.pick("Pièces à fournir", "Documents required"), documents);

    // 7. Money.
    auto *financial = column(this, kit::Spacing::field);
    // Amounts stay in minor units up to formatAmountRange. The "amount" field only supplies the
    // provenance, and a null one leaves the value without a chip.
    if (d.financial)
        add(financial, new FieldValueRow(kit::formatAmountRange(l, d.financial->minMinor, d.financial->maxMinor, d.financial->currency),
                                         d.field(QStringLiteral("amount")), financial));
    else
        add(financial, muted(notSpecifiedText(l), financial));
    section(l.pick("Avantages financiers", "Financial benefits"), financial);

    // 8. Procedure: addresses shown as text to copy, never as links.
    auto *procedure = column(this, kit::Spacing::item);
    // Both rows are present in every case: a missing value is passed as an empty string, which
    // DetailRow shows as "Not specified".
    add(procedure, new DetailRow(l.pick("Lien de candidature", "Application link"), d.applicationUrl.value_or(QString()), procedure));
    add(procedure, new DetailRow(l.pick("Contact public", "Public contact"), d.contactPublic.value_or(QString()), procedure));
    for (const auto &entry : d.contacts) {
        const DetailContact *contact = kit::recordOf(entry);
        if (!contact) {
            add(procedure, new kit::UnreadableRow(std::get<kit::ItemReadFailure>(entry), procedure));
            continue;
        }
        // Only the kind "application_email" gets the application label; any other kind reads as a
        // general contact address.
        add(procedure, new DetailRow(contact->kind == QLatin1String("application_email")
                                         ? l.pick("Adresse de candidature extraite de l'annonce",
                                                  "Application address extracted from the posting")
                                         : l.pick("Adresse de contact", "Contact address"),
                                     contact->value, procedure));
    }
    section(l.pick("Procédure", "Procedure"), procedure);
    // Takes up the spare height below the last card, so the cards are not stretched when the
    // column is taller than its content.
    box->addStretch(1);
}

} // namespace tsy::opportunities
