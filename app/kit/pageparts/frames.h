// The frames pages are built in: the page scaffold, section cards, the narrow page,
// the brand parts and the two-panel layout of the public screens.
#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace tsy::kit {

// A page: a header (title, subtitle, actions on the right) and a body, at most 1280
// wide at the top centre. Scrollable: header and body scroll together; otherwise the
// header stays and the body fills the rest (and scrolls by itself if it needs to).
// On a page pushed over another, the header starts with a Back button that closes it.
class PageScaffold : public QWidget {
    Q_OBJECT
public:
    struct Args {
        QString title{};
        QString subtitle{};
        QWidget *body = nullptr;
        QList<QWidget *> actions{};
        bool scrollable = true;
    };
    explicit PageScaffold(Args args, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QLabel *titleLabel() const { return title_; }
    QWidget *body() const { return body_; }
    // Shown only while the page holding the scaffold was pushed.
    QToolButton *backButton() const { return back_; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *title_;
    QLabel *subtitle_;
    QWidget *body_;
    QToolButton *back_;
};

// A card (surface, 1 px outline-variant border, radius 14, inner margin 24). With a
// title, a header row comes first: title, subtitle under it, trailing on the right.
// Without a title there is no header at all.
class SectionCard : public QFrame {
    Q_OBJECT
public:
    struct Args {
        QString title{};
        QString subtitle{};
        QWidget *child = nullptr;
        QWidget *trailing = nullptr;
    };
    explicit SectionCard(Args args, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Puts `child` where Args::child goes: for a card made before its content, which is then
    // built inside it rather than moved under it (and styled again) once complete.
    void addChild(QWidget *child);
    bool hasHeader() const { return header_ != nullptr; }
    QLabel *titleLabel() const { return title_; }

private:
    QWidget *header_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
};

// A frameless area that scrolls `content` at its own width, without a background or a
// Tab stop of its own: where a page, a tab or a dialog puts a column that may grow long.
QScrollArea *scrollArea(QWidget *content, QWidget *parent = nullptr);

// A page surface of its own with the child in a card at most 720 wide, centred in a
// scrolling area.
class NarrowPage : public QWidget {
    Q_OBJECT
public:
    explicit NarrowPage(QWidget *child, QWidget *parent = nullptr);
};

// The application icon at size × size with rounded corners (radius 0.22 × size).
class AppLogo : public QWidget {
    Q_OBJECT
public:
    explicit AppLogo(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The product's short tagline in the active language, as the brand lockup shows it.
QString brandTagline();

// The logo, the product name and the tagline, centred in a column.
class BrandLockup : public QWidget {
    Q_OBJECT
public:
    explicit BrandLockup(QWidget *parent = nullptr);
};

// The page of every public screen: one form column (with the brand lockup on top)
// below 980 px, and from 980 px a brand panel (5/11) beside the form column (6/11).
class AuthLayout : public QWidget {
    Q_OBJECT
public:
    struct Args {
        QString title{};
        QString subtitle{};
        QWidget *child = nullptr;
        QWidget *footer = nullptr; // a LanguagePicker on the welcome screen
    };
    static constexpr int kWideFrom = 980;

    explicit AuthLayout(Args args, QWidget *parent = nullptr);
    bool isWide() const { return wide_; }
    QWidget *brandPanel() const { return brandPanel_; }
    QWidget *lockup() const { return lockup_; }
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setWide(bool wide);
    bool wide_ = false;
    QWidget *brandPanel_;
    QWidget *lockup_;
    QLabel *title_;
    QLabel *subtitle_;
};

} // namespace tsy::kit
