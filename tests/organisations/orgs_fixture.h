// The organisations tests' set-up: the sync fixture with this device linked and paired,
// the double's organisations, and the screens shown by location.
#pragma once

#include "kit/navigation/locations.h"
#include "organisations/organisation_detail_screen.h"
#include "organisations/organisations_screen.h"

#include "orgs_store.h"
#include "sync_fixture.h"

#include <QComboBox>

namespace tsy::testing {

struct OrgsFixture : SyncFixture {
    enginedouble::OrgsDouble &orgs() { return server->data<enginedouble::OrgsDouble>(); }
    // Signed in with a paired device, on `location`.
    bool openPaired(const QString &location)
    {
        linkDevice(true, kEmail);
        signIn();
        return show(location);
    }
    organisations::OrganisationsScreen *list() { return page<organisations::OrganisationsScreen>(); }
    organisations::OrganisationDetailScreen *detail() { return page<organisations::OrganisationDetailScreen>(); }
    // The rows named `name` shown under `root`.
    template <class T = QWidget>
    QList<T *> shownNamed(QWidget *root, const QString &name)
    {
        QList<T *> shown;
        if (root)
            for (auto *w : root->findChildren<T *>(name))
                if (w->isVisibleTo(root))
                    shown << w;
        return shown;
    }
};

} // namespace tsy::testing
