// Two tabs of the CV editor that read what the engine derives from the saved CV: its text
// as the templates render it (Preview) and its scores and issues (Quality & ATS). Each
// reads its own cell for the document; the editor refreshes them after every save.
#pragma once

#include "platform/cells/cells.h"

#include <QString>
#include <QWidget>

namespace tsy::kit {
class AsyncView;
}

namespace tsy::cv {

class CvPreviewTab : public QWidget {
    Q_OBJECT
public:
    CvPreviewTab(cells::Container &container, QString documentId, QWidget *parent = nullptr);
    kit::AsyncView *view() const { return view_; }

private:
    kit::AsyncView *view_;
};

class CvQualityTab : public QWidget {
    Q_OBJECT
public:
    CvQualityTab(cells::Container &container, QString documentId, QWidget *parent = nullptr);
    kit::AsyncView *view() const { return view_; }

private:
    kit::AsyncView *view_;
};

} // namespace tsy::cv
