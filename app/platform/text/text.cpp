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
    if (language == language_)
        return;
    language_ = language;
    Q_EMIT languageChanged(language);
}

void onLanguageChanged(QObject *owner, std::function<void()> apply)
{
    apply();
    QObject::connect(&Localization::instance(), &Localization::languageChanged, owner,
                     [apply = std::move(apply)](Language) { apply(); });
}

void setPlainText(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString plainToolTip(const QString &text)
{
    // Readers take a tooltip as the control's description, markup and all: a text that Qt
    // would show as typed anyway stays as it is, and only one that looks like markup is
    // escaped and wrapped.
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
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
    qsizetype keep = std::min(text.size(), std::max<qsizetype>(0, maxChars));
    if (keep < text.size() && keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    QString line = text.left(keep);
    for (QChar &c : line)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    if (keep < text.size())
        line += QChar(0x2026);
    return line;
}

} // namespace tsy::text
