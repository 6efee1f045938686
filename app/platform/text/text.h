// Texts: every user-visible text is a French/English pair written where it is
// used. The active language is app-wide; forms register what to re-apply when
// it changes, so the text of labels changes while what the user typed stays.
//
//   text::onLanguageChanged(this, [this] {
//       title_->setText(text::tx("Connexion", "Sign in"));
//       email_->setPlaceholderText(text::tx("Adresse e-mail", "E-mail address"));
//   });
#pragma once

#include <QLabel>
#include <QObject>
#include <QString>

#include <functional>
#include <string_view>

namespace tsy::text {

enum class Language { French, English };

// The active language as a value, for functions that take it as an argument.
struct AppLocalizations {
    Language language = Language::French;

    bool isFrench() const { return language == Language::French; }
    bool isEnglish() const { return language == Language::English; }
    // "fr" or "en".
    QString code() const { return isEnglish() ? QStringLiteral("en") : QStringLiteral("fr"); }
    QString pick(const QString &fr, const QString &en) const { return isEnglish() ? en : fr; }
    QString pick(const char *fr, const char *en) const { return QString::fromUtf8(isEnglish() ? en : fr); }
};

// Anything but English counts as French.
Language languageFromCode(const QString &code);

// Holds the active language and tells when it changes.
class Localization : public QObject {
    Q_OBJECT
public:
    static Localization &instance();

    Language language() const { return language_; }
    AppLocalizations localizations() const { return {language_}; }
    void setLanguage(Language language);

Q_SIGNALS:
    void languageChanged(tsy::text::Language language);

private:
    Localization() = default;
    Language language_ = Language::French;
};

inline AppLocalizations current() { return Localization::instance().localizations(); }

// The text of the pair in the active language.
inline QString tx(const char *fr, const char *en) { return current().pick(fr, en); }
inline QString tx(const QString &fr, const QString &en) { return current().pick(fr, en); }

// Runs `apply` now and again after every change of language, for as long as `owner` lives.
void onLanguageChanged(QObject *owner, std::function<void()> apply);

// Engine strings are shown as plain text, never interpreted as markup, and as labelText
// gives them: isolated when they need it and bounded, so that no engine text, however long,
// costs a label more than a bounded layout. A text that may be long and must be readable whole
// is a kit::ExpandableText instead (a few lines and "Show more").
void setPlainText(QLabel *label, const QString &text);
QLabel *plainLabel(const QString &text = {}, QWidget *parent = nullptr);

// An engine text as a label shows it: cut after kLabelMaxChars characters or kLabelMaxLines
// lines (never inside a surrogate pair) and marked with "…", then isolated when it needs it.
// A label's layout shapes its whole text at every pass: a text of a hundred thousand
// characters would block the window for seconds and make its page many screens tall.
inline constexpr qsizetype kLabelMaxChars = 400;
inline constexpr qsizetype kLabelMaxLines = 8;
QString labelText(const QString &text);

// `text` between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, for the bidirectional
// algorithm: a right-to-left override or an unbalanced embedding inside then reorders only that
// text, never what stands beside it. The isolate also ends every embedding and override the
// text opened; a closing isolate with no opening one is left out. An empty text stays empty.
QString isolate(const QString &text);
// Whether `text` holds, outside isolates of its own, a right-to-left letter or number, an
// embedding, an override or an unbalanced isolate: a text of left-to-right letters, digits and
// punctuation reads the same isolated or not in the application's left-to-right lines.
bool needsIsolation(const QString &text);
// isolate(text) when the text needs it, else the text as it is.
QString isolateIfNeeded(const QString &text);
// Whether a character of this bidirectional class can reorder what stands beside it: a
// right-to-left letter or number, or an embedding or override that opens or closes.
bool reordersNeighbours(QChar::Direction direction);
// A tooltip that shows `text` as typed: Qt reads a tooltip as markup when it looks like it. A text
// that does not look like markup is returned as it is, so that readers get it plain.
QString plainToolTip(const QString &text);

// UTF-8 bytes from the engine or a route, decoded as they are. QString::fromUtf8
// drops a leading U+FEFF, so "\uFEFF.." would read as ".." and a text made of it
// alone as empty; this keeps every character.
QString fromUtf8Text(std::string_view bytes);

// An engine text for a single line: line breaks become blanks and anything past
// `maxChars` is cut (never inside a surrogate pair) and marked with "…". Laying out
// a text costs its whole length, so an engine name of megabytes must be cut before
// it is measured or elided to a width.
inline constexpr qsizetype kOneLineMaxChars = 300;
QString oneLine(const QString &text, qsizetype maxChars = kOneLineMaxChars);

} // namespace tsy::text
