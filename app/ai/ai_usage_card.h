// The AI calls of the last 30 days per day and provider, as the engine counts them, the calls
// answered by the rules without AI included. The last fetched rows stay shown: a failed
// refresh says so in a snackbar and keeps them; a failed first fetch shows the error with Retry.
#pragma once

#include "ai/ai_api.h"
#include "kit/pageparts/frames.h"

#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QTableWidget;
class QStackedWidget;

namespace tsy::cells {
class Container;
}

namespace tsy::kit {
class IconButton;
}

namespace tsy::ai {

class AiUsageCard : public kit::SectionCard {
    Q_OBJECT
public:
    AiUsageCard(cells::Container &container, std::vector<AiProviderRecord> providers, QWidget *parent = nullptr);

    // The providers that name the rows; the rows are named again.
    void setProviders(std::vector<AiProviderRecord> providers);

    kit::IconButton *refreshButton() const { return refresh_; }
    QTableWidget *table() const { return table_; }
    QLabel *emptyLabel() const { return empty_; }
    // The error shown in place of the rows, or null.
    QWidget *errorState() const { return error_; }
    QString title() const;

private:
    void show(const cells::AsyncValue<kit::ItemReads<AiUsageRow>> &value);
    void showRows();
    void showError(std::exception_ptr error);

    cells::Container &container_;
    std::vector<AiProviderRecord> providers_;
    std::optional<kit::ItemReads<AiUsageRow>> rows_; // nothing before the first successful fetch
    kit::IconButton *refresh_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QLabel *empty_ = nullptr;
    QTableWidget *table_ = nullptr;
    QPointer<QWidget> loading_;
    QPointer<QWidget> error_;
};

} // namespace tsy::ai
