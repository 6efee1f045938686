/*
 * Builds a dialog with a list of licence entries beside the text of the selected one. Row n of the
 * list stands for entry n of licenceEntries(), and that shared order is the only link between
 * them. Selecting a row calls the entry's text function, so a licence is read when it is shown,
 * not when the page opens.
 */
#include "kit/licences/licence_page.h"

#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/licences/licences.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tsy::kit {

LicencePage::LicencePage(LicencePageArgs args, QWidget *parent) : Dialog(parent)
{
    setObjectName(QStringLiteral("LicencePage"));
    setModal(true);
    resize(900, 640);

    auto *name = styledLabel(args.applicationName, &TextStyles::headlineSmall);
    markHeading(name);
    auto *version = styledLabel(args.applicationVersion, &TextStyles::bodyMedium, &ColorScheme::onSurfaceVariant);
    auto *notice = styledLabel(args.legalNotice, &TextStyles::bodySmall, &ColorScheme::onSurfaceVariant);
    notice->setWordWrap(true);

    packages_ = new QListWidget;
    packages_->setObjectName(QStringLiteral("licencePackages"));
    packages_->setMaximumWidth(260);
    // Filled once, so entries must be registered before the page is made.
    for (const LicenceEntry &entry : licenceEntries())
        packages_->addItem(entry.packages.join(QStringLiteral(", ")));

    // Licence texts are shown as they are written, never read as markup.
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("licenceText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    close_ = makeButton(ButtonWeight::primary);
    close_->setObjectName(QStringLiteral("closeLicences"));
    close_->setDefault(true);

    using namespace layout;
    // Grow takes a finished layout, not a builder, so the inner Row is built on the spot. Only the
    // text has a stretch factor there, so spare width goes to it.
    auto *box = Column{name, version, notice, Gap::field, Grow{Row{packages_, Grow{text_, 1}}.spacing(Gap::field).build(), 1},
                       Row{Stretch{}, close_}}
                    .spacing(Gap::dense)
                    .build();
    forDialog(box, Gap::dense);
    setLayout(box);

    text::onLanguageChanged(this, [this] {
        setWindowTitle(text::tx("Licences des composants tiers", "Third-party licences"));
        close_->setText(text::tx("Fermer", "Close"));
        packages_->setAccessibleName(text::tx("Composants", "Components"));
        text_->setAccessibleName(text::tx("Texte de la licence", "Licence text"));
    });
    connect(packages_, &QListWidget::currentRowChanged, this, &LicencePage::showEntry);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    // Comes after the connection above, so that this first selection already fills the text.
    if (packages_->count() > 0)
        packages_->setCurrentRow(0);
}

void LicencePage::showEntry(int row)
{
    const auto &entries = licenceEntries();
    // The row is -1 when nothing is selected.
    if (row < 0 || row >= int(entries.size())) {
        text_->clear();
        return;
    }
    // An entry may have no text function, and calling an empty std::function throws.
    text_->setPlainText(entries[std::size_t(row)].text ? entries[std::size_t(row)].text() : QString());
    text_->moveCursor(QTextCursor::Start);
}

LicencePage *showLicencePage(QWidget *parent, LicencePageArgs args)
{
    auto *page = new LicencePage(std::move(args), parent ? parent->window() : nullptr);
    // The dialog deletes itself on closing, so callers must not keep the returned pointer beyond
    // that. open() returns at once.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->open();
    return page;
}

} // namespace tsy::kit
