/*
 * Keeps the app-wide language and prepares texts for labels, tooltips and single lines.
 * setLanguage emits languageChanged, which reruns what onLanguageChanged has registered. A label's
 * text passes from setPlainText to labelText, which cuts first and isolates last, so the cut can't
 * remove the closing isolate.
 */
#include "platform/text/text.h"

#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>

namespace tsy::text {

Language languageFromCode(const QString &code)
{
    return code.trimmed().compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? Language::English
                                                                                 : Language::French;
}

Localization &Localization::instance()
{
    static Localization *localization = new Localization; // lives for the process
    return *localization;
}

void Localization::setLanguage(Language language)
{
    // Choosing the active language again emits nothing. The new value is stored before the signal,
    // because the callbacks read it through current().
    if (language == language_)
        return;
    language_ = language;
    Q_EMIT languageChanged(language);
}

void onLanguageChanged(QObject *owner, std::function<void()> apply)
{
    // Must run before the move below empties `apply`. With `owner` as the connection's context,
    // its destruction ends the calls.
    apply();
    QObject::connect(&Localization::instance(), &Localization::languageChanged, owner,
                     [apply = std::move(apply)](Language) { apply(); });
}

void setPlainText(QLabel *label, const QString &text)
{
    // Set before the text, so that the label never guesses from the content whether it is markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(labelText(text));
}

namespace {
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool opensIsolate(char32_t u) { return u >= 0x2066 && u <= 0x2068; }

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}
} // namespace

QString labelText(const QString &text)
{
    qsizetype keep = std::min(text.size(), kLabelMaxChars);
    qsizetype lines = 1;
    for (qsizetype i = 0; i < keep; ++i) {
        // `lines` starts at 1, so the eighth break makes it 9 and the cut falls just before that
        // break: eight lines stay.
        if (isLineBreak(text.at(i)) && ++lines > kLabelMaxLines) {
            keep = i;
            break;
        }
    }
    // A cut at 400 that would part a surrogate pair moves back to 399; `keep > 0` guards the
    // index.
    if (keep < text.size() && keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    if (keep == text.size())
        return isolateIfNeeded(text);
    // The ellipsis goes inside the isolate, so a cut label has at most 400 + 1 + 2 characters.
    return isolateIfNeeded(text.left(keep) + QChar(0x2026));
}

QString isolate(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 2);
    out += QChar(kFirstStrongIsolate);
    // A closing isolate of the text's own with no opening one would end ours early and let
    // what follows it reorder our part of the line: such a stray one is left out.
    int open = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (opensIsolate(u)) {
            ++open;
        } else if (u == kPopDirectionalIsolate) {
            if (open == 0)
                continue;
            --open;
        }
        out += c;
    }
    out += QChar(kPopDirectionalIsolate);
    return out;
}

bool reordersNeighbours(QChar::Direction direction)
{
    switch (direction) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
        return true;
    default:
        return false;
    }
}

bool needsIsolation(const QString &text)
{
    int open = 0;
    // Whole code points are needed here: half of a surrogate pair would not show the direction of
    // a right-to-left letter outside the basic plane.
    for (const char32_t u : text.toUcs4()) {
        if (opensIsolate(u)) {
            ++open;
            continue;
        }
        if (u == kPopDirectionalIsolate) {
            if (open == 0)
                return true;
            --open;
            continue;
        }
        // Depth matters: a Hebrew letter on its own gives true, the same letter between an opening
        // and a closing isolate gives false.
        if (open == 0 && reordersNeighbours(QChar::direction(u)))
            return true;
    }
    return open > 0;
}

QString isolateIfNeeded(const QString &text) { return needsIsolation(text) ? isolate(text) : text; }

QString plainToolTip(const QString &text)
{
    // Readers take a tooltip as the control's description, markup and all: a text that Qt
    // would show as typed anyway stays as it is, and only one that looks like markup is
    // escaped and wrapped.
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    // Escaping turns "<b>" into visible characters, and `pre` keeps the line breaks and runs of
    // spaces that markup would collapse.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setPlainText(label, text);
    return label;
}

QString fromUtf8Text(std::string_view bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

QString oneLine(const QString &text, qsizetype maxChars)
{
    // A negative `maxChars` counts as 0: a non-empty text then becomes just "…", an empty one
    // stays empty.
    qsizetype keep = std::min(text.size(), std::max<qsizetype>(0, maxChars));
    if (keep < text.size() && keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    QString line = text.left(keep);
    // Replaces one for one after the cut, so only kept characters are walked and "\r\n" gives two
    // blanks.
    for (QChar &c : line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    if (keep < text.size())
        line += QChar(0x2026);
    return line;
}

} // namespace tsy::text
