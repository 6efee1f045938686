// The editor's version history: every stored version of the CV, the current one first,
// each later one with a comparison against the current version and a restore; and the
// dialog that shows a comparison.
#pragma once

#include "kit/dialogs/dialog_frame.h"

#include "cv/cv_review_api.h"
#include "platform/cells/cells.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QPushButton;

namespace tsy::kit {
class AsyncView;
}

namespace tsy::cv {

class CvVersionsTab : public QWidget {
    Q_OBJECT
public:
    // Runs the restore call where no save of the editor can land over it (after a save in
    // flight, with the autosave held), then reloads the document; throws what the call threw.
    using RestoreThrough = std::function<QCoro::Task<>(std::function<QCoro::Task<>()> restore)>;

    CvVersionsTab(cells::Container &container, QString documentId, RestoreThrough onRestored, QWidget *parent = nullptr);
    kit::AsyncView *view() const { return view_; }

    void compareCvVersions(int version, int current);
    void restoreCvVersion(int version);

private:
    QWidget *buildList(const CvVersions &versions);

    cells::Container &container_;
    QString documentId_;
    RestoreThrough onRestored_;
    kit::AsyncView *view_;
};

class CvCompareDialog : public kit::Dialog {
    Q_OBJECT
public:
    CvCompareDialog(int compared, int current, std::vector<CvComparisonSection> sections, QWidget *parent = nullptr);
    QPushButton *closeButton() const { return close_; }
    // Every line of the comparison as shown, in order (section titles included).
    QStringList shownLines() const;

private:
    QPushButton *close_;
};

} // namespace tsy::cv
