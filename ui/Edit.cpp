/*
 * Wraps a one-line editor (Edit) and a multi-line plain-text editor (RichEdit) inside a skin
 * Control. Each maps skin attributes onto its inner Qt editor and copies the Control's resolved
 * text into it. User edits, Return and focus changes come back from the editor as notifications.
 * Edit styles its editor through a palette and RichEdit through a style sheet. On resize each
 * inner editor is fitted to the control's text rectangle.
 */
#include "ui/Edit.h"

#include "ui/Resources.h"

#include <QEvent>
#include <QValidator>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>

namespace q9::ui {

namespace {

bool isTrue(const QString& v) { return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

QString editStyle(QRgb text)
{
    // A disabled edit keeps its text readable but plainly out of use.
    QColor dim = QColor::fromRgba(text);
    // At full opacity the disabled alpha is 255 * 2 / 5 = 102.
    dim.setAlpha(dim.alpha() * 2 / 5);
    return QStringLiteral("* { background: transparent; border: none; color: %1; selection-background-color: #3300C2FF;"
                          " selection-color: #FFFFFF; } *:disabled { color: %2; }")
        .arg(QColor::fromRgba(text).name(QColor::HexArgb), dim.name(QColor::HexArgb));
}

// Every resize restyles: a sheet set again would be parsed and polished again.
void restyle(QWidget* w, const QString& sheet, const QFont& font)
{
    // Comparing first skips setting an identical sheet, which would be parsed again.
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
    if (w->font() != font)
        w->setFont(font);
}

// The looks of editStyle as a palette: a page holds many edits, and a style sheet is parsed and
// kept for each one.
QPalette editPalette(QPalette pal, QRgb text)
{
    const QColor colour = QColor::fromRgba(text);
    QColor dim = colour, prompt = colour;
    dim.setAlpha(colour.alpha() * 2 / 5);
    // The disabled colour keeps two fifths of the alpha, and the placeholder keeps half: from 255
    // these are 102 and 127.
    prompt.setAlpha(colour.alpha() / 2);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::transparent);
        pal.setColor(group, QPalette::Text, group == QPalette::Disabled ? dim : colour);
        pal.setColor(group, QPalette::PlaceholderText, prompt);
        pal.setColor(group, QPalette::Highlight, QColor(0x00, 0xC2, 0xFF, 0x33));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return pal;
}

// Digits only, and never a number above the top: QIntValidator lets a number of as many digits as
// the top through while it is typed ("300" for 0-127), which the edit then keeps.
class NumberRange : public QValidator {
public:
    NumberRange(int low, int high, QObject* parent) : QValidator(parent), low_(low), high_(high) {}
    // With a range of 10-127: "" and "3" are Intermediate, since more typing may still reach the
    // range. "300", "-5" and "abc" are Invalid. "50" is Acceptable. A digit string too long for
    // toLongLong fails the ok check and is Invalid.
    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Intermediate;
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        bool ok = false;
        const qlonglong v = input.toLongLong(&ok);
        if (!ok || v > high_)
            return Invalid;
        return v < low_ ? Intermediate : Acceptable;
    }

private:
    int low_, high_;
};

} // namespace

Edit::Edit(QWidget* parent) : Control(parent), edit_(new QLineEdit(this))
{
    edit_->setFrame(false);
    edit_->installEventFilter(this);
    setCursor(Qt::IBeamCursor);
    applyStyle();
    // textEdited fires only for user typing, so text set in code raises no TextChanged.
    connect(edit_, &QLineEdit::textEdited, this, [this] { sendNotify(notify::TextChanged); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { sendNotify(notify::Return); });
}

Control* Edit::getInterface(const QString& className)
{
    return className.compare(QLatin1String("Edit"), Qt::CaseInsensitive) == 0 ? this : Control::getInterface(className);
}

void Edit::applyStyle()
{
    // Each setter runs only when the value differs, so the repeated calls from resize and
    // setAttribute cost little.
    const QPalette pal = editPalette(edit_->palette(), textColor());
    if (pal != edit_->palette())
        edit_->setPalette(pal);
    const QFont font = makeFont(fontId());
    if (edit_->font() != font)
        edit_->setFont(font);
    // Only the alignment bits of the text flags are passed to the editor.
    edit_->setAlignment(Qt::Alignment(textFlags() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)));
}

bool Edit::setAttribute(const QString& name, const QString& value)
{
    const QString n = name.toLower();
    if (n == QLatin1String("maxchar")) setMaxChar(value.toInt());
    else if (n == QLatin1String("readonly")) setReadOnly(isTrue(value));
    else if (n == QLatin1String("password")) edit_->setEchoMode(isTrue(value) ? QLineEdit::Password : QLineEdit::Normal);
    else if (n == QLatin1String("numberonly")) {
        if (isTrue(value))
            setNumberRange(0, 999999999);
    } else if (n == QLatin1String("range")) {
        // "low,high": typing takes no number above what the label beside the edit allows
        const QStringList v = value.split(QLatin1Char(','));
        bool lowOk = false, highOk = false;
        // Anything other than exactly two parts leaves lowOk false. So "5" is rejected, as is
        // "127,10" because low > high.
        const int low = v.size() == 2 ? v[0].trimmed().toInt(&lowOk) : 0;
        const int high = v.size() == 2 ? v[1].trimmed().toInt(&highOk) : 0;
        if (!lowOk || !highOk || low > high)
            return false;
        setNumberRange(low, high);
    } else if (n == QLatin1String("prompttext")) edit_->setPlaceholderText(value);
    else if (n == QLatin1String("prompttextid")) {
        promptId_ = value;
        edit_->setPlaceholderText(Resources::instance().text(value));
    }
    else {
        if (!Control::setAttribute(name, value))
            return false;
        if (n == QLatin1String("text") || n == QLatin1String("textid"))
            edit_->setText(Control::text());
    }
    // Runs after every accepted attribute, since colour, font or alignment may have changed. An
    // unknown name returns false before this point.
    applyStyle();
    return true;
}

void Edit::setNumberRange(int low, int high)
{
    const QValidator* before = edit_->validator();
    // The new validator is installed before the old one is deleted, so the editor never points at
    // a freed validator. Only a validator parented to the editor is deleted.
    edit_->setValidator(new NumberRange(low, high, edit_));
    if (before && before->parent() == edit_)
        delete before;
}

// Returns what the editor currently shows. Typing does not update the text stored in Control.
QString Edit::text() const { return edit_->text(); }

void Edit::setText(const QString& text)
{
    Control::setText(text);
    // The qualified call gives the stored text resolved through the language table. The virtual
    // text() would read the editor back instead.
    if (edit_->text() != Control::text())
        edit_->setText(Control::text());
}

void Edit::textIdsChanged()
{
    Control::textIdsChanged();
    // Typed text is left alone unless the stored text is an id that now resolves differently.
    if (textIsId())
        edit_->setText(Control::text());
    if (!promptId_.isEmpty())
        edit_->setPlaceholderText(Resources::instance().text(promptId_));
}

void Edit::setReadOnly(bool on) { edit_->setReadOnly(on); }
// Zero or a negative count means the 32767-character limit.
void Edit::setMaxChar(int n) { edit_->setMaxLength(n > 0 ? n : 32767); }

bool Edit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn)
            sendNotify(notify::SetFocus);
        else if (event->type() == QEvent::FocusOut)
            sendNotify(notify::KillFocus);
    }
    // Passes the event on, so the editor still receives its focus events.
    return Control::eventFilter(watched, event);
}

void Edit::resizeEvent(QResizeEvent*)
{
    // Insets 6 skin units on each side, for example 9 pixels at a scale of 1.5.
    edit_->setGeometry(textRect().adjusted(qRound(6 * scale()), 0, -qRound(6 * scale()), 0));
    applyStyle();
}

RichEdit::RichEdit(QWidget* parent) : Control(parent), edit_(new QPlainTextEdit(this))
{
    edit_->setFrameStyle(0);
    edit_->installEventFilter(this);
    edit_->setStyleSheet(editStyle(textColor()));
    // textChanged also fires on setPlainText. Gating on focus keeps programmatic changes from
    // notifying.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (edit_->hasFocus())
            sendNotify(notify::TextChanged);
    });
}

Control* RichEdit::getInterface(const QString& className)
{
    return className.compare(QLatin1String("RichEdit"), Qt::CaseInsensitive) == 0 ? this : Control::getInterface(className);
}

bool RichEdit::setAttribute(const QString& name, const QString& value)
{
    const QString n = name.toLower();
    if (n == QLatin1String("readonly"))
        edit_->setReadOnly(isTrue(value));
    else if (!Control::setAttribute(name, value))
        return false;
    else if (n == QLatin1String("text") || n == QLatin1String("textid"))
        edit_->setPlainText(Control::text());
    // A rejected attribute returns false before this point and skips the restyle.
    restyle(edit_, editStyle(textColor()), makeFont(fontId()));
    return true;
}

QString RichEdit::text() const { return edit_->toPlainText(); }

void RichEdit::setText(const QString& text)
{
    Control::setText(text);
    edit_->setPlainText(Control::text());
}

bool RichEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn)
            sendNotify(notify::SetFocus);
        else if (event->type() == QEvent::FocusOut)
            sendNotify(notify::KillFocus);
    }
    return Control::eventFilter(watched, event);
}

void RichEdit::resizeEvent(QResizeEvent*) { edit_->setGeometry(textRect()); }

} // namespace q9::ui
