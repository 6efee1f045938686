// The profile chooser's list: a model over the profiles and a view that paints one card
// per row in sight, so thousands of profiles cost a few painted rows rather than a widget
// each. The model is a plain list of records with an id and a one-line text; it is kept
// in this shape so it can move onto the kit's general item-list model.
#pragma once

#include "accounts/accounts_api.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace tsy::accounts {

// The first grapheme of the name in upper case; "?" for an empty name.
QString profileInitial(const QString &displayName);

class ProfileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, InitialRole };
    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows only when they differ, so a refresh with the same list keeps
    // the scroll position and the current row.
    void setProfiles(std::vector<LocalProfile> profiles);
    const std::vector<LocalProfile> &profiles() const { return profiles_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // DisplayRole and AccessibleTextRole: the name cut to one line of sane length.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<LocalProfile> profiles_;
};

// Paints a row as the profile card: avatar with the initial, the name elided to the
// width, a trailing chevron; the border takes the primary colour on hover and focus.
class ProfileCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64; // the card
    static constexpr int kGap = 12;       // under each card (the field spacing)
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The view: uniform rows, as tall as its first few rows, then it scrolls. Click, Enter
// or Space on a row activates it.
class ProfileListView : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowsInSight = 5;
    explicit ProfileListView(QWidget *parent = nullptr);
    void setActivate(std::function<void(const QString &profileId)> activate) { activate_ = std::move(activate); }
    ProfileListModel *profileModel() const { return model_; }
    // Where row `row` is, in the view's viewport.
    QRect rowRect(int row) const { return visualRect(model_->index(row)); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void activateRow(const QModelIndex &index);

    ProfileListModel *model_;
    std::function<void(const QString &)> activate_;
};

} // namespace tsy::accounts
