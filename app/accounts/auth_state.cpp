/*
 * Reads an AuthState without changing it: one function copies the profile list out of the kinds
 * that carry one, the other turns any kind into a line of text.
 */
#include "accounts/auth_state.h"

namespace tsy::accounts {

std::vector<LocalProfile> profilesOf(const AuthState &state)
{
    if (const auto *s = signedOut(state))
        return s->profiles;
    if (const auto *s = locked(state))
        return s->profiles;
    return {};
}

QString describe(const AuthState &state)
{
    // std::visit needs an overload for each kind, so a kind added to AuthState fails to compile
    // here until it gets its text.
    struct V {
        QString operator()(const AuthUnknown &) const { return QStringLiteral("AuthUnknown"); }
        QString operator()(const SignedOutState &s) const
        {
            return QStringLiteral("SignedOutState(%1 profiles)").arg(s.profiles.size());
        }
        QString operator()(const LockedState &s) const
        {
            return QStringLiteral("LockedState(%1, %2)").arg(s.profileId, s.reason);
        }
        QString operator()(const SignedInState &s) const
        {
            // The phrase itself stays out of the text; only its presence shows, as in
            // "SignedInState(a@b, phrase pending)".
            return QStringLiteral("SignedInState(%1%2)")
                .arg(s.account.email, s.recoveryPhrase ? QStringLiteral(", phrase pending") : QString());
        }
    };
    return std::visit(V{}, state);
}

} // namespace tsy::accounts
