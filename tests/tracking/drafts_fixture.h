// The drafts and packet tests' set-up: the tracking fixture with the double's drafts, packet
// and AI stores, an AI provider to make AI usable (with or without the profile consent), a
// draft made in the double, and the draft editor and packet page as the user reaches them.
#pragma once

#include "tracking_fixture.h"

#include "ai/ai_consent.h"
#include "kit/widgets/compact_row.h"
#include "tracking/application_packet_screen.h"
#include "tracking/confirm_submission_dialog.h"
#include "tracking/draft_editor.h"
#include "tracking/drafts_card.h"

#include "ai_store.h"
#include "drafts_store.h"
#include "packet_store.h"

#include <QFile>
#include <QLineEdit>

namespace tsy::testing {

struct DraftsFixture : TrackingFixture {
    enginedouble::DraftsDouble &drafts() { return server->data<enginedouble::DraftsDouble>(); }
    enginedouble::PacketDouble &packets() { return server->data<enginedouble::PacketDouble>(); }
    enginedouble::AiStore &ai() { return server->data<enginedouble::AiStore>(); }

    // AI switched on and an enabled online provider serves it; with `consented`, it may see the profile.
    void makeAiUsable(bool consented)
    {
        ai().setEnabled(true);
        boost::json::object provider{{"id", "cloud"}, {"kind", "mistral"}, {"display_name", "Nuage IA"}, {"enabled", true}};
        if (consented)
            provider["consents"] = boost::json::array{enginedouble::DraftsDouble::kAiPurpose};
        ai().seedProvider(provider);
    }

    // A cover letter of the saved item, written from the template (or with AI); its id.
    QString makeDraft(const QString &savedId, bool withAi = false)
    {
        tracking();
        const auto answer = drafts().create(tracking(), savedId,
                                            boost::json::object{{"doc_type", "cover_letter"}, {"language", "en"}, {"use_ai", withAi}},
                                            enginedouble::DraftsDouble::AiConsent{true, QStringLiteral("cloud"), QStringLiteral("Nuage IA")});
        return QString::fromStdString(std::string(answer.json.as_object().at("id").as_string()));
    }

    tracking::GeneratedDraftsCard *draftsCard() { return sheetView() ? sheetView()->draftsCard() : nullptr; }
    tracking::GeneratedDocumentEditor *editor()
    {
        auto *card = draftsCard();
        return card ? qobject_cast<tracking::GeneratedDocumentEditor *>(card->openEditor()) : nullptr;
    }
    // The editor of the sheet's first draft row, once its document is shown.
    tracking::GeneratedDocumentEditor *openFirstDraft()
    {
        if (!waitUntil([&] { return draftsCard() && !draftsCard()->rows().empty(); }, 10000))
            return nullptr;
        draftsCard()->rows().front()->click();
        if (!waitUntil([&] { return editor() && editor()->shown() == tracking::GeneratedDocumentEditor::Shown::document; }, 10000))
            return nullptr;
        return editor();
    }
    QString editorSnackbar()
    {
        auto *bar = editor() ? kit::Snackbar::shownIn(editor()) : nullptr;
        return bar ? bar->text() : QString();
    }

    // Shows "/packet/<id>" and waits for the loaded packet.
    tracking::ApplicationPacketView *showPacket(const QString &savedId, int width = 1280)
    {
        tracking();
        if (!show(*kit::locations::packet(savedId), width))
            return nullptr;
        waitUntil([&] { return packetView() != nullptr; }, 10000);
        return packetView();
    }
    tracking::ApplicationPacketView *packetView()
    {
        auto *screen = page<tracking::ApplicationPacketScreen>();
        return screen ? screen->packetView() : nullptr;
    }

    // The next submission question gets `reference` and Confirm, or is handed to `answer`.
    void confirmNextSubmission(const QString &reference)
    {
        answerNextDialog([reference](QDialog *dialog) {
            auto *confirm = qobject_cast<tracking::ConfirmSubmissionDialog *>(dialog);
            if (!confirm)
                return dialog->reject();
            confirm->referenceField()->setText(reference);
            confirm->confirmButton()->click();
        });
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace tsy::testing
