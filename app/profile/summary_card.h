// The short profile summary: composed by the engine from the profile, edited here, then
// approved. The text being edited stays across reloads of the profile.
#pragma once

#include "profile/profile_cards.h"

class QPlainTextEdit;

namespace tsy::profile {

class SummaryCard : public ProfileCard {
    Q_OBJECT
public:
    SummaryCard(cells::Container &container, Profile profile, QWidget *parent = nullptr);
    void setProfile(const Profile &profile) override;

    QPlainTextEdit *field() const { return field_; }
    QPushButton *composeButton() const { return compose_; }
    QPushButton *approveButton() const { return approve_; }
    // "Summary approved" is shown only for the text the engine stores as approved: an edit
    // not yet approved again reads "Approve this summary".
    bool showsApproved() const;

protected:
    void fill(QVBoxLayout *body) override;

private:
    void showApproval();
    void compose();
    void approve();

    QPlainTextEdit *field_ = nullptr;
    QPushButton *compose_ = nullptr;
    QPushButton *approve_ = nullptr;
};

} // namespace tsy::profile
