// The terms and privacy page, the view of one asset document and the small
// Markdown renderer it draws with ("# ", "## ", "- " and paragraphs; nothing else).
#pragma once

#include "platform/cells/cells.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QTextEdit>
#include <QWidget>

class QTabWidget;

namespace tsy::kit {

struct MarkdownBlock {
    enum class Kind { Gap, Heading, Subheading, Bullet, Paragraph };
    Kind kind;
    QString text;
    bool operator==(const MarkdownBlock &) const = default;
};

// The blocks of a document, one per line.
QList<MarkdownBlock> parseMarkdown(const QString &document);

// One read-only text view of the whole document: the reader selects and copies across
// headings, lists and paragraphs at once. The blocks go in as plain text runs, so
// nothing in the document is ever read as markup.
class MarkdownView : public QTextEdit {
    Q_OBJECT
public:
    explicit MarkdownView(const QString &document, QWidget *parent = nullptr);
    const QList<MarkdownBlock> &blocks() const { return blocks_; }

private:
    void render();
    QList<MarkdownBlock> blocks_;
};

// Where asset documents are read from: ":/" (the embedded assets); tests point it at a folder.
extern const cells::Provider<QString> assetRootProvider;

// LoadingState, then the MarkdownView of the asset (at most 820 wide, top centre), or
// ErrorState without Retry when it cannot be read.
class AssetDocumentView : public QWidget {
    Q_OBJECT
public:
    AssetDocumentView(cells::Container &container, const QString &assetPath, QWidget *parent = nullptr);
    QWidget *content() const { return content_; }

private:
    void load(const QString &path);
    void showContent(QWidget *widget);
    QWidget *content_ = nullptr;
};

// The page of "/legal": a back button, the title, and the terms and privacy tabs in
// the interface's language. The back button emits backRequested(); the router goes
// back, or to "/" when this is the only page.
class TermsPrivacyPage : public QWidget {
    Q_OBJECT
public:
    explicit TermsPrivacyPage(cells::Container &container, QWidget *parent = nullptr);
    QTabWidget *tabs() const { return tabs_; }

Q_SIGNALS:
    void backRequested();

private:
    void rebuildTabs();
    cells::Container &container_;
    QTabWidget *tabs_;
    QString language_;
};

} // namespace tsy::kit
