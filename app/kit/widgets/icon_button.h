// The icon-only button of the kit: one glyph on a square, a light fill under the pointer and
// with the focus, the kit's focus ring, and a glyph that fades when disabled. It shows no
// text, so it always carries a name: read aloud as it is and shown as a plain tooltip.
#pragma once

#include "kit/theme/icons.h"
#include "kit/theme/theme.h"

#include <QToolButton>

#include <functional>

namespace tsy::kit {

class IconButton : public QToolButton {
    Q_OBJECT
public:
    // small: a 20 px glyph on a 32 px square, for rows and cards; regular: 22 px on 36 px, for
    // page headers and toolbars.
    enum class Scale { small, regular };
    Q_ENUM(Scale)

    IconButton(Icon icon, const QString &accessibleName, QWidget *parent = nullptr);
    // A name that follows the language: asked again at every change of language.
    IconButton(Icon icon, std::function<QString()> accessibleName, QWidget *parent = nullptr);

    // The name read aloud and shown as the tooltip, both as plain text.
    void setName(const QString &name);
    QString name() const { return accessibleName(); }

    void setGlyph(Icon icon);
    Icon glyph() const { return icon_; }

    // The colour role the glyph is drawn in (onSurfaceVariant unless set).
    void setRole(SchemeRole role);
    SchemeRole role() const { return role_; }

    void setScale(Scale scale);
    Scale scale() const { return scale_; }
    int glyphSize() const { return scale_ == Scale::small ? 20 : 22; }

private:
    void repaintGlyph();
    Icon icon_;
    SchemeRole role_ = &ColorScheme::onSurfaceVariant;
    Scale scale_ = Scale::small;
};

// An icon button named `objectName` whose accessible name follows the language.
IconButton *makeIconButton(const QString &objectName, Icon icon, std::function<QString()> name, QWidget *parent = nullptr);

} // namespace tsy::kit
