// Icons from the embedded Material icon font, named by their code point. Every glyph the app
// draws is named here once; features write icons::name (scripts/check-glyphs.sh holds it).
#pragma once

#include "kit/theme/theme.h"

#include <QColor>
#include <QIcon>
#include <QLabel>

namespace tsy::kit {

struct Icon {
    char16_t codepoint = 0;
    QString glyph() const { return QString(QChar(codepoint)); }
    bool operator==(const Icon &) const = default;
};

namespace icons {
inline constexpr Icon error{0xe000};
inline constexpr Icon errorOutline{0xe001};
inline constexpr Icon warning{0xe002};
inline constexpr Icon refresh{0xe5d5};
inline constexpr Icon checkCircle{0xe86c};
inline constexpr Icon check{0xe5ca};
inline constexpr Icon help{0xe8fd};
inline constexpr Icon configMissing{0xe8b8}; // settings
inline constexpr Icon wifiOff{0xe648};
inline constexpr Icon authFailed{0xe641};
inline constexpr Icon hourglass{0xe88b};
inline constexpr Icon accountLimit{0xe25c};
inline constexpr Icon localRuntime{0xe322};
inline constexpr Icon add{0xe145};
inline constexpr Icon close{0xe5cd};
inline constexpr Icon info{0xe88e};
inline constexpr Icon lock{0xe897};
inline constexpr Icon inbox{0xe156};
inline constexpr Icon arrowBack{0xe5c4};
inline constexpr Icon arrowDownward{0xe5db}; // arrow_downward
inline constexpr Icon arrowUpward{0xe5d8}; // arrow_upward
inline constexpr Icon description{0xe873};
inline constexpr Icon shield{0xe9e0};
inline constexpr Icon barChart{0xe26b};
inline constexpr Icon search{0xe8b6};
inline constexpr Icon person{0xe7fd};
inline constexpr Icon mail{0xe0be};
// Something new: the burst of new_releases. The font's fiber_new draws the English word
// "NEW", which a French screen must not show.
inline constexpr Icon fresh{0xe031};
inline constexpr Icon visibility{0xe8f4};
inline constexpr Icon remove{0xe872}; // delete
// The rest by the font's own names.
inline constexpr Icon accessTime{0xe192}; // access_time
inline constexpr Icon addLink{0xe178}; // add_link
inline constexpr Icon alarm{0xe855}; // alarm
inline constexpr Icon archive{0xe149}; // archive
inline constexpr Icon arrowForward{0xe5c8}; // arrow_forward
inline constexpr Icon assignment{0xe85d}; // assignment
inline constexpr Icon attachFile{0xe226}; // attach_file
inline constexpr Icon attachMoney{0xe227}; // attach_money
inline constexpr Icon autoAwesome{0xe65f}; // auto_awesome
inline constexpr Icon autorenew{0xe863}; // autorenew
inline constexpr Icon backup{0xe864}; // backup
inline constexpr Icon block{0xe14b}; // block
inline constexpr Icon bookmark{0xe866}; // bookmark
inline constexpr Icon bookmarkBorder{0xe867}; // bookmark_border
inline constexpr Icon brightnessAuto{0xe1ab}; // brightness_auto
inline constexpr Icon business{0xe0af}; // business
inline constexpr Icon calendarToday{0xe935}; // calendar_today
inline constexpr Icon cancel{0xe5c9}; // cancel
inline constexpr Icon category{0xe574}; // category
inline constexpr Icon checkBox{0xe834}; // check_box
inline constexpr Icon checkBoxOutlineBlank{0xe835}; // check_box_outline_blank
inline constexpr Icon chevronLeft{0xe5cb}; // chevron_left
inline constexpr Icon chevronRight{0xe5cc}; // chevron_right
inline constexpr Icon clear{0xe14c}; // clear
inline constexpr Icon cloudDone{0xe2bf}; // cloud_done
inline constexpr Icon cloudOff{0xe2c1}; // cloud_off
inline constexpr Icon cloudQueue{0xe2c2}; // cloud_queue
inline constexpr Icon code{0xe86f}; // code
inline constexpr Icon compareArrows{0xe915}; // compare_arrows
inline constexpr Icon computer{0xe30a}; // computer
inline constexpr Icon contentCopy{0xe14d}; // content_copy
inline constexpr Icon contrast{0xeb37}; // contrast
inline constexpr Icon copyright{0xe90c}; // copyright
inline constexpr Icon create{0xe150}; // create
inline constexpr Icon darkMode{0xe51c}; // dark_mode
inline constexpr Icon dashboard{0xe871}; // dashboard
inline constexpr Icon deleteForever{0xe92b}; // delete_forever
inline constexpr Icon deleteSweep{0xe16c}; // delete_sweep
inline constexpr Icon domain{0xe7ee}; // domain
inline constexpr Icon doneAll{0xe877}; // done_all
inline constexpr Icon download{0xf090}; // download
inline constexpr Icon drafts{0xe151}; // drafts
inline constexpr Icon edit{0xe3c9}; // edit
inline constexpr Icon event{0xe878}; // event
inline constexpr Icon eventBusy{0xe615}; // event_busy
inline constexpr Icon eventNote{0xe614}; // event_note
inline constexpr Icon expandMore{0xe5cf}; // expand_more
inline constexpr Icon explore{0xe87a}; // explore
inline constexpr Icon fileDownload{0xe2c4}; // file_download
inline constexpr Icon fileUpload{0xe2c6}; // file_upload
inline constexpr Icon flag{0xe153}; // flag
inline constexpr Icon folder{0xe2c7}; // folder
inline constexpr Icon folderOpen{0xe2c8}; // folder_open
inline constexpr Icon forum{0xe0bf}; // forum
inline constexpr Icon gavel{0xe90e}; // gavel
inline constexpr Icon getApp{0xe884}; // get_app
inline constexpr Icon globe{0xe80b}; // public
inline constexpr Icon groupWork{0xe7f0}; // group_work
inline constexpr Icon helpFilled{0xe887}; // help
inline constexpr Icon history{0xe889}; // history
inline constexpr Icon hub{0xf1c4}; // hub
inline constexpr Icon insertDriveFile{0xe24d}; // insert_drive_file
inline constexpr Icon keyboard{0xe312}; // keyboard
inline constexpr Icon label{0xe892}; // label
inline constexpr Icon language{0xe894}; // language
inline constexpr Icon layers{0xe53b}; // layers
inline constexpr Icon lightMode{0xe518}; // light_mode
inline constexpr Icon lightbulb{0xe90f}; // lightbulb_outline
inline constexpr Icon link{0xe157}; // link
inline constexpr Icon list{0xe896}; // list
inline constexpr Icon listAlt{0xe0e0}; // list_alt
inline constexpr Icon localOffer{0xe54e}; // local_offer
inline constexpr Icon moreVert{0xe5d4}; // more_vert
inline constexpr Icon navigateBefore{0xe408}; // navigate_before
inline constexpr Icon navigateNext{0xe409}; // navigate_next
inline constexpr Icon noteAdd{0xe89c}; // note_add
inline constexpr Icon notifications{0xe7f4}; // notifications
inline constexpr Icon notificationsActive{0xe7f7}; // notifications_active
inline constexpr Icon notificationsNone{0xe7f5}; // notifications_none
inline constexpr Icon openInNew{0xe89e}; // open_in_new
inline constexpr Icon pictureAsPdf{0xe415}; // picture_as_pdf
inline constexpr Icon playArrow{0xe037}; // play_arrow
inline constexpr Icon privacyTip{0xf0dc}; // privacy_tip
inline constexpr Icon psychology{0xea4a}; // psychology
inline constexpr Icon radioButtonUnchecked{0xe836}; // radio_button_unchecked
inline constexpr Icon rateReview{0xe560}; // rate_review
inline constexpr Icon recordVoiceOver{0xe91f}; // record_voice_over
inline constexpr Icon removeCircle{0xe15c}; // remove_circle
inline constexpr Icon removeCircleOutline{0xe15d}; // remove_circle_outline
inline constexpr Icon repeat{0xe040}; // repeat
inline constexpr Icon replay{0xe042}; // replay
inline constexpr Icon reportProblem{0xe8b2}; // report_problem
inline constexpr Icon rssFeed{0xe0e5}; // rss_feed
inline constexpr Icon save{0xe161}; // save
inline constexpr Icon schedule{0xe8b5}; // schedule
inline constexpr Icon send{0xe163}; // send
inline constexpr Icon star{0xe838}; // star
inline constexpr Icon sync{0xe627}; // sync
inline constexpr Icon thumbDown{0xe8db}; // thumb_down
inline constexpr Icon thumbUp{0xe8dc}; // thumb_up
inline constexpr Icon translate{0xe8e2}; // translate
inline constexpr Icon tune{0xe429}; // tune
inline constexpr Icon undo{0xe166}; // undo
inline constexpr Icon unfoldMore{0xe5d7}; // unfold_more
inline constexpr Icon update{0xe923}; // update
inline constexpr Icon uploadFile{0xe9fc}; // upload_file
inline constexpr Icon verifiedUser{0xe8e8}; // verified_user
inline constexpr Icon viewColumn{0xe8f0}; // view_column
inline constexpr Icon viewList{0xe8ef}; // view_list
inline constexpr Icon viewQuilt{0xe8f1}; // view_quilt
inline constexpr Icon visibilityOff{0xe8f5}; // visibility_off
inline constexpr Icon workspaces{0xe1a0}; // workspaces
} // namespace icons

// The icon drawn into a QIcon, for buttons and menus.
QIcon glyphIcon(Icon icon, int pixelSize, const QColor &color);

// The same for a button: in `color` while enabled, faded while disabled (Qt's own disabled
// look barely shows on a dark surface).
QIcon buttonGlyphIcon(Icon icon, int pixelSize, const QColor &color);

// One icon at `pixelSize`, in a colour role of the theme (followed when the theme
// changes) or in a fixed colour.
class IconGlyph : public QLabel {
    Q_OBJECT
public:
    IconGlyph(Icon icon, int pixelSize, SchemeRole role = &ColorScheme::onSurfaceVariant, QWidget *parent = nullptr);
    IconGlyph(Icon icon, int pixelSize, std::function<QColor()> color, QWidget *parent = nullptr);
    void setIcon(Icon icon);
    void setColor(std::function<QColor()> color);
    void setRole(SchemeRole role);
    Icon icon() const { return icon_; }
    QColor color() const { return color_; }

private:
    void recolor();
    Icon icon_;
    std::function<QColor()> colorOf_;
    QColor color_;
};

} // namespace tsy::kit
