// A page that holds both search panels over the search state, the way the search screen
// will: the sentence field (Enter analyses), the criteria with "Start search" while they
// are edited, and the results once the run is done.
#pragma once

#include "search/keyword_chips_editor.h"
#include "search/search_criteria_panel.h"
#include "search/search_results_panel.h"
#include "search/search_run_controller.h"

#include "kit/widgets/buttons.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "platform/async/async.h"

#include "testsupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace tsy::testing {

// The labels of chips, in order.
inline QStringList chipLabels(const QList<kit::Chip *> &chips)
{
    QStringList out;
    for (auto *chip : chips)
        out << chip->label();
    return out;
}

// Picks entry `index` of a drop-down as a person does: a click opens its list, the arrows
// move to the entry and Enter takes it. Only a choice made so tells the panels (setting the
// index from code is what the state does to them, and they do not answer it).
inline bool chooseInComboBox(QComboBox *box, int index)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView *list = box->view();
    if (!waitUntil([list] { return list->isVisible(); }))
        return false;
    for (int row = list->currentIndex().row(); row < index; ++row)
        QTest::keyClick(list, Qt::Key_Down);
    for (int row = list->currentIndex().row(); row > index; --row)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    return waitUntil([list] { return !list->isVisible(); }) && box->currentIndex() == index;
}

class SearchTestPage : public QWidget {
public:
    explicit SearchTestPage(cells::Container &container) : container_(container)
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(kit::Padding::page);
        outer->setSpacing(kit::Spacing::section);
        query = new QLineEdit(this);
        query->setPlaceholderText(QStringLiteral("E.g. master's scholarship in public health for 2027"));
        outer->addWidget(query);
        auto controller = container.notifier(search::searchRunProvider);
        criteria = new search::SearchCriteriaPanel(container, {}, [controller](search::SearchFilters filters) {
            controller->setSearchFilters(std::move(filters));
        });
        start = kit::makeButton(kit::ButtonWeight::primary, this);
        start->setText(QStringLiteral("Start search"));
        results = new search::SearchResultsPanel(container, controller->state());
        outer->addWidget(criteria);
        outer->addWidget(start, 0, Qt::AlignRight);
        outer->addWidget(results, 1);
        connect(query, &QLineEdit::returnPressed, this, [this, controller] {
            const QString text = query->text();
            async::spawn(QStringLiteral("analyse"), [controller, text] { return controller->interpretQuery(text); });
        });
        connect(start, &QPushButton::clicked, this, [controller] {
            async::spawn(QStringLiteral("start"), [controller] { return controller->startSearchRun(); });
        });
        cells::watch(this, container, search::searchRunProvider, [this](const search::SearchState &s) { follow(s); });
    }

    search::SearchCriteriaPanel *criteria;
    search::SearchResultsPanel *results;
    QLineEdit *query;
    QPushButton *start;

private:
    void follow(const search::SearchState &s)
    {
        const bool editing = s.filters && (s.stage == search::SearchStage::editing || s.stage == search::SearchStage::interpreting);
        if (s.filters)
            criteria->setFilters(*s.filters);
        criteria->setVisible(editing);
        start->setVisible(editing);
        results->setState(s);
        results->setVisible(s.stage == search::SearchStage::done);
    }
    cells::Container &container_;
};

} // namespace tsy::testing
