// The editor's tab that asks the engine for a new CV tailored to one saved opportunity:
// the choice of the opportunity, what the engine reports of the result, and "Open" for the
// new CV. The open CV is not changed; the choice and the result live as long as the tab.
#pragma once

#include "cv/cv_review_api.h"
#include "kit/widgets/buttons.h"
#include "platform/cells/cells.h"

#include <QComboBox>
#include <QPointer>
#include <QBoxLayout>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>


namespace tsy::kit {
class AsyncView;
} // namespace tsy::kit

namespace tsy::cv {

class TailorCvTab : public QWidget {
    Q_OBJECT
public:
    TailorCvTab(cells::Container &container, QString documentId, std::function<void(QString)> onOpen,
                QWidget *parent = nullptr);

    kit::AsyncView *view() const { return view_; }
    QComboBox *targetMenu() const { return menu_; }
    kit::BusyButton *tailorButton() const { return tailor_; }
    // The report of the last tailoring, null before the first.
    QWidget *resultPanel() const { return result_; }

    void tailorCvDocument();

private:
    QWidget *buildTargets(const std::vector<TailorTarget> &targets);
    void showResult(const TailoringResult &result);
    void refreshButton();

    cells::Container &container_;
    QString documentId_;
    std::function<void(QString)> onOpen_;
    std::optional<QString> selected_;
    bool busy_ = false;
    kit::AsyncView *view_;
    QPointer<QComboBox> menu_;
    QPointer<kit::BusyButton> tailor_;
    QPointer<QBoxLayout> column_;
    QPointer<QWidget> result_;
};

} // namespace tsy::cv
