// Who publishes this build and where its pages are: deployment data, kept in this one
// file so that a build for another publisher or another site changes nothing else.
// A deployment gives its values as compile definitions; a value it does not give is
// empty, and the About tab then hides its row or disables its link rather than show a
// placeholder or open an address that is not the publisher's.
#pragma once

#include <QString>

// The publisher's name is also the company of the program's version block, which the build
// reads from this line.
#ifndef TSY_PUBLISHER_NAME
#define TSY_PUBLISHER_NAME "Brenlow Labs"
#endif
#ifndef TSY_PUBLISHER_WEBSITE_URL
#define TSY_PUBLISHER_WEBSITE_URL ""
#endif
#ifndef TSY_PUBLISHER_RELEASES_URL
#define TSY_PUBLISHER_RELEASES_URL ""
#endif
#ifndef TSY_PUBLISHER_LEAD_DEVELOPER
#define TSY_PUBLISHER_LEAD_DEVELOPER ""
#endif

namespace tsy::settings::publisher {

struct Facts {
    QString name;
    QString websiteUrl;    // the product's official page on the publisher's site
    QString releasesUrl;   // the public page that lists the program's published releases
    QString leadDeveloper;
    QString legalNotice;   // the publisher's rights statement, in English
    QString legalNoticeFr; // the same in French; when blank, the English one stands in both

    // A value counts as given when it is not blank.
    static bool given(const QString &value) { return !value.trimmed().isEmpty(); }
    // The rights statement in French or in English.
    QString legalNoticeIn(bool french) const { return french && given(legalNoticeFr) ? legalNoticeFr : legalNotice; }
};

// This build's values.
inline Facts deployment()
{
    return {QStringLiteral(TSY_PUBLISHER_NAME), QStringLiteral(TSY_PUBLISHER_WEBSITE_URL), QStringLiteral(TSY_PUBLISHER_RELEASES_URL),
            QStringLiteral(TSY_PUBLISHER_LEAD_DEVELOPER), QStringLiteral("© 2026 " TSY_PUBLISHER_NAME ". All rights reserved."),
            QStringLiteral("© 2026 " TSY_PUBLISHER_NAME ". Tous droits réservés.")};
}

} // namespace tsy::settings::publisher
