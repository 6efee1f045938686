/*
 * Shows legal documents as styled text in tabs. A file's text becomes a flat list of blocks, which
 * the text view keeps and draws again from scratch whenever the theme changes. Each tab first
 * shows a loading state, reads its file on a later turn of the event loop, then swaps in the text
 * or an error. A change of language replaces the tabs, so the files of the new language are read
 * anew.
 */
#include "kit/legal/legal.h"

#include "platform/text/text.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/pageparts/states.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace tsy::kit {

// Works line by line with no joining, so a paragraph wrapped over two lines gives two blocks. "#
// Terms", an empty line and "- a" give Heading "Terms", Gap and Bullet "a". An empty document
// gives a single Gap.
QList<MarkdownBlock> parseMarkdown(const QString &document)
{
    QList<MarkdownBlock> blocks;
    for (QString line : document.split(QLatin1Char('\n'))) {
        // Trailing blanks go (a carriage return among them); leading ones stay.
        qsizetype end = line.size();
        while (end > 0 && (line[end - 1] == QLatin1Char(' ') || line[end - 1] == QLatin1Char('\t') || line[end - 1] == QLatin1Char('\r')))
            --end;
        line.truncate(end);
        using K = MarkdownBlock::Kind;
        // A marker counts only at the very start of the line and with its space, so "### x" and an
        // indented "- x" are paragraphs that keep their marks. A bare "- " has lost its space by
        // now and is a paragraph too.
        if (line.isEmpty())
            blocks.append({K::Gap, {}});
        else if (line.startsWith(QLatin1String("# ")))
            blocks.append({K::Heading, line.mid(2)});
        else if (line.startsWith(QLatin1String("## ")))
            blocks.append({K::Subheading, line.mid(3)});
        else if (line.startsWith(QLatin1String("- ")))
            blocks.append({K::Bullet, line.mid(2)});
        else
            blocks.append({K::Paragraph, line});
    }
    return blocks;
}

MarkdownView::MarkdownView(const QString &document, QWidget *parent) : QTextEdit(parent), blocks_(parseMarkdown(document))
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport paints its own background, so both it and the frame are cleared to let the page
    // show through.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    // The constructor's parameter hides the method document(), hence the explicit this.
    this->document()->setDocumentMargin(32);
    // The constructor has no other call to render(), so the first drawing also depends on this
    // registration.
    onThemeChanged(this, [this] { render(); });
}

// Fonts and colours are written into the document's formats, so a new theme needs the whole text
// rebuilt. This also drops the reader's selection and returns to the start.
void MarkdownView::render()
{
    const Theme &theme = currentTheme();
    QTextDocument *doc = document();
    doc->clear();
    QTextCursor cursor(doc);
    const auto charFormat = [&theme](TextStyle style) {
        QTextCharFormat f;
        f.setFont(theme.text.*style);
        f.setForeground(theme.scheme.onSurface);
        return f;
    };
    // A cleared document still has one empty block. The first block reuses it; inserting one there
    // would leave a blank line on top.
    bool first = true;
    qreal gap = 0; // the blank lines before the next block
    QTextList *list = nullptr;
    for (const auto &block : blocks_) {
        using K = MarkdownBlock::Kind;
        // Blank lines turn into top margin for the next block: two of them before a subheading
        // give 16 + 16 = 32. Trailing ones have no effect. The skip happens before the list is
        // touched, so bullets with a blank line between them stay in one list.
        if (block.kind == K::Gap) {
            gap += 8;
            continue;
        }
        QTextBlockFormat format;
        QTextCharFormat chars = charFormat(&TextStyles::bodyMedium);
        switch (block.kind) {
        case K::Heading:
            format.setHeadingLevel(1);
            format.setTopMargin(gap);
            format.setBottomMargin(8);
            chars = charFormat(&TextStyles::headlineSmall);
            break;
        case K::Subheading:
            format.setHeadingLevel(2);
            format.setTopMargin(16 + gap);
            format.setBottomMargin(4);
            chars = charFormat(&TextStyles::titleMedium);
            break;
        case K::Bullet:
            format.setTopMargin(gap);
            format.setBottomMargin(4);
            break;
        case K::Paragraph:
        case K::Gap:
            format.setTopMargin(gap);
            break;
        }
        gap = 0;
        if (first)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        first = false;
        // The list marker is drawn with the block's own character format, so setting the text's
        // format alone would not style it.
        cursor.setBlockCharFormat(chars);
        if (block.kind == K::Bullet) {
            // Bullets in a row share one list; anything else ends it.
            if (list) {
                // The block was made from a fresh format that names no list, so it has to join
                // explicitly.
                list->add(cursor.block());
            } else {
                QTextListFormat bullets;
                bullets.setStyle(QTextListFormat::ListDisc);
                bullets.setIndent(1);
                list = cursor.createList(bullets);
            }
        } else {
            list = nullptr;
        }
        cursor.insertText(block.text, chars);
    }
    setTextCursor(QTextCursor(doc)); // at the start, nothing selected
}

// ---------------------------------------------------------------------------
const cells::Provider<QString> assetRootProvider{"assetRoot", [](cells::Ref) { return QStringLiteral(":/"); }};

AssetDocumentView::AssetDocumentView(cells::Container &container, const QString &assetPath, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    showContent(new LoadingState);
    // The root is read once, here. A folder without a final slash gets one: "docs" and "a.md" make
    // "docs/a.md".
    QString root = container.read(assetRootProvider);
    if (!root.endsWith(QLatin1Char('/')) && !root.endsWith(QLatin1Char(':')))
        root += QLatin1Char('/');
    const QString path = root + assetPath;
    // Read on the next turn, so that the page shows at once.
    QTimer::singleShot(0, this, [this, path] { load(path); });
}

// The timer is tied to this view, so this does not run if the view is deleted first.
void AssetDocumentView::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Made without throwing, since the error state takes an exception pointer to display.
        const auto error = std::make_exception_ptr(
            std::runtime_error("cannot read asset " + path.toStdString() + ": " + file.errorString().toStdString()));
        showContent(new ErrorState(error));
        return;
    }
    auto *view = new MarkdownView(QString::fromUtf8(file.readAll()));
    view->setMaximumWidth(820);
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(view, 1);
    row->setAlignment(view, Qt::AlignHCenter);
    showContent(holder);
}

// Swaps the content and takes ownership of the new widget. The old one is deleted by the event
// loop and leaves the layout then. The layout must already exist, so the constructor creates it
// before the first call.
void AssetDocumentView::showContent(QWidget *widget)
{
    if (content_)
        content_->deleteLater();
    content_ = widget;
    widget->setParent(this);
    layout()->addWidget(widget);
    // A child added to a parent that is already visible stays hidden until it is shown.
    widget->show();
}

// ---------------------------------------------------------------------------
TermsPrivacyPage::TermsPrivacyPage(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setProperty("tsyPage", true);
    // A plain QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::none);
    auto *bar = new QWidget(this);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 16, 8);
    barRow->setSpacing(Spacing::item);
    auto *back = new QPushButton(bar);
    back->setObjectName(QStringLiteral("legalBack"));
    back->setProperty(kVariant, "text");
    // The icon is drawn in a fixed colour, so it is made again for each theme.
    onThemeChanged(back, [back] { back->setIcon(glyphIcon(icons::arrowBack, 22, currentTheme().scheme.onSurface)); });
    connect(back, &QPushButton::clicked, this, &TermsPrivacyPage::backRequested);
    auto *title = styledLabel({}, &TextStyles::titleLarge, &ColorScheme::onSurface, bar);
    markHeading(title);
    barRow->addWidget(back);
    barRow->addWidget(title, 1);
    column->addWidget(bar);
    // Created before the language callback is registered, because that callback uses the tabs.
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    column->addWidget(tabs_, 1);
    text::onLanguageChanged(this, [this, title, back] {
        title->setText(text::tx("Conditions et confidentialité", "Terms & privacy"));
        back->setAccessibleName(text::tx("Retour", "Back"));
        rebuildTabs();
    });
}

void TermsPrivacyPage::rebuildTabs()
{
    const QString language = text::current().isEnglish() ? QStringLiteral("en") : QStringLiteral("fr");
    // language_ starts empty, so the first call gets past this check. Later calls in the same
    // language keep the tabs and their scroll positions.
    if (language == language_)
        return;
    language_ = language;
    // Remembered so that a reader on the privacy tab is still there after the language changes.
    const int current = tabs_->count() ? tabs_->currentIndex() : 0;
    while (tabs_->count()) {
        QWidget *page = tabs_->widget(0);
        // removeTab() does not delete the page, and the remaining tabs move down, so index 0 is
        // taken each time.
        tabs_->removeTab(0);
        page->deleteLater();
    }
    tabs_->addTab(new AssetDocumentView(container_, QStringLiteral("assets/legal/terms_") + language + QStringLiteral(".md")),
                  text::tx("Conditions d'utilisation", "Terms of use"));
    tabs_->addTab(new AssetDocumentView(container_, QStringLiteral("assets/legal/privacy_") + language + QStringLiteral(".md")),
                  text::tx("Confidentialité", "Privacy"));
    tabs_->setCurrentIndex(current);
}

} // namespace tsy::kit
