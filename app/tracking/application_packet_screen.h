// The page of "/packet/:id" (a saved opportunity's id): the engine prepares everything needed
// to apply by hand on the organisation's site, shown in one scrolling column; the user copies
// the answers, saves the letter as PDF and, once applied, records the submission with an
// optional reference.
#pragma once

#include "platform/cells/cells.h"
#include "tracking/packet_api.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tsy::kit {
class AsyncView;
class PageScaffold;
class SectionCard;
}

namespace tsy::tracking {

class PacketCopyRow;
class PacketWarningBox;

// The loaded packet; a new packet (after Retry or a submission) is shown in place.
class ApplicationPacketView : public QScrollArea {
    Q_OBJECT
public:
    ApplicationPacketView(cells::Container &container, QString savedId, ApplicationPacket packet, QWidget *parent = nullptr);

    void setPacket(const ApplicationPacket &packet);
    const ApplicationPacket &packet() const { return packet_; }

    kit::SectionCard *opportunityCard() const { return opportunity_; }
    QPushButton *officialButton() const { return official_; } // null without an address
    QPushButton *submitButton() const { return submit_; }
    QList<PacketWarningBox *> warningBoxes() const { return warnings_; }
    kit::SectionCard *emailCard() const { return email_; }
    QLabel *noAddressLabel() const { return noAddress_; } // null when there is an address
    kit::SectionCard *letterCard() const { return letter_; }
    QToolButton *letterCopyButton() const { return letterCopy_; }
    QToolButton *letterPdfButton() const { return letterPdf_; }
    QLabel *letterText() const { return letterText_; }
    QList<PacketCopyRow *> emailRows() const { return emailRows_; }
    QList<PacketCopyRow *> detailRows() const { return detailRows_; }
    kit::SectionCard *checklistCard() const { return checklist_; } // null without items

    void savePacketLetterPdf();
    void confirmPacketSubmission();

private:
    void build();
    QWidget *opportunitySection();
    void addWarnings(QVBoxLayout *column);
    QWidget *emailSection();
    QWidget *letterSection();
    QWidget *detailsSection();
    QWidget *checklistSection();

    cells::Container &container_;
    QString savedId_;
    ApplicationPacket packet_;
    QWidget *content_ = nullptr;
    kit::SectionCard *opportunity_ = nullptr;
    QPushButton *official_ = nullptr;
    QPushButton *submit_ = nullptr;
    QList<PacketWarningBox *> warnings_;
    kit::SectionCard *email_ = nullptr;
    QLabel *noAddress_ = nullptr;
    kit::SectionCard *letter_ = nullptr;
    QToolButton *letterCopy_ = nullptr;
    QToolButton *letterPdf_ = nullptr;
    QLabel *letterText_ = nullptr;
    QList<PacketCopyRow *> emailRows_;
    QList<PacketCopyRow *> detailRows_;
    kit::SectionCard *checklist_ = nullptr;
    bool submitting_ = false;
    bool savingLetter_ = false;
};

class ApplicationPacketScreen : public QWidget {
    Q_OBJECT
public:
    ApplicationPacketScreen(cells::Container &container, QString savedId, QWidget *parent = nullptr);

    const QString &savedId() const { return savedId_; }
    kit::PageScaffold *scaffold() const { return scaffold_; }
    kit::AsyncView *asyncView() const { return view_; }
    // The loaded packet; null while it loads or failed.
    ApplicationPacketView *packetView() const;

private:
    cells::Container &container_;
    QString savedId_;
    kit::PageScaffold *scaffold_;
    kit::AsyncView *view_;
};

} // namespace tsy::tracking
