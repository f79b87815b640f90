/*
 * Wraps a QComboBox in a Control. Combo keeps its own list of items (text, user data, whether the
 * text is a resource id, visibility) whose index i always matches row i of the inner box, and it
 * raises the "itemselect" notification when the user picks a row. The inner ListCombo paints the
 * closed box itself and makes its popup list only on the first open. Rows hidden before then are
 * kept in a set and applied when the list is made. Text colour, scale and font pass from the
 * Control's attributes through applyStyle into the inner box, and applyStyle runs again on each
 * resize.
 */
#include "ui/Combo.h"

#include "ui/Resources.h"

#include <QComboBox>
#include <QEvent>
#include <QListView>
#include <QPainter>
#include <QPolygonF>
#include <QSet>
#include <QStandardItemModel>

namespace q9::ui {

namespace {

// Drawn by the program rather than by a style sheet: a sheet per combo is parsed and kept for each
// of them, and a page holds many. The list (reached by a sheet, unlike the default popup) is made
// when it first opens: most combos are never opened.
class ListCombo : public QComboBox {
public:
    explicit ListCombo(QWidget* parent) : QComboBox(parent) { setAttribute(Qt::WA_Hover); }

    void setLooks(QColor text, double scale)
    {
        // applyStyle runs on every attribute and every resize, so unchanged looks return here
        // without redressing the list or repainting.
        if (text == text_ && scale == scale_)
            return;
        text_ = text;
        scale_ = scale;
        // Before the first popup there is no list to dress; showPopup dresses it with these values
        // when it makes it.
        if (list_)
            dressList();
        update();
    }
    void showPopup() override
    {
        // Creating the view replaces the default popup. Rows hidden so far exist only in hidden_,
        // so they are applied here one row at a time.
        if (!list_) {
            list_ = new QListView(this);
            setView(list_);
            dressList();
            for (int i = 0; i < count(); ++i)
                list_->setRowHidden(i, hidden_.contains(i));
        }
        QComboBox::showPopup();
    }
    // hidden_ is updated whether or not the list exists, so a list made later gets the same rows
    // hidden.
    void setRowHidden(int row, bool hidden)
    {
        if (hidden)
            hidden_.insert(row);
        else
            hidden_.remove(row);
        if (list_)
            list_->setRowHidden(row, hidden);
    }
    // Combo::removeAll calls this after clearing the box. Without it, stale indices would hide the
    // new items that take the same positions.
    void clearRows() { hidden_.clear(); }

protected:
    void changeEvent(QEvent* e) override
    {
        QComboBox::changeEvent(e);
        // The list takes the box's font when it is made, and later font changes are copied to it
        // so the open list matches the closed box.
        if (e->type() == QEvent::FontChange && list_)
            list_->setFont(font());
    }
    void paintEvent(QPaintEvent*) override
    {
        const double s = scale_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // WA_Hover, set in the constructor, makes enter and leave repaint the box, so this border
        // follows the pointer.
        const bool hot = isEnabled() && underMouse();
        p.setPen(QPen(QColor(hot ? 0xFF00C2FF : 0xFF323743), 1));
        p.setBrush(QColor(0x1E, 0x21, 0x28));
        const double r = qRound(4 * s);
        // The half-pixel inset keeps the 1-pixel antialiased outline inside the widget instead of
        // cutting it at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        // The arrow: 8 wide and 5 high (at scale 1), 8 in from the right edge.
        const double aw = qRound(4 * s), ah = qRound(5 * s), right = width() - 1 - qRound(8 * s);
        // At scale 1 these give aw=4, ah=5 and right=width-9. The triangle spans right-8 to right
        // on its top row and meets at right-4, top+5, centred vertically.
        const double top = (height() - ah) / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x8A, 0x90, 0xA0));
        p.drawPolygon(QPolygonF({QPointF(right - 2 * aw, top), QPointF(right, top), QPointF(right - aw, top + ah)}));
        p.setPen(isEnabled() ? text_ : QColor(0x5A, 0x60, 0x6C));
        p.setFont(font());
        // Leaving 1+8s on the left and 1+22s on the right keeps the elided text clear of the
        // arrow. At scale 1, a box 120 wide leaves 120-9-23=88 pixels for text.
        const QRect textArea = rect().adjusted(1 + qRound(8 * s), 0, -1 - qRound(22 * s), 0);
        p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(currentText(), Qt::ElideRight, textArea.width()));
    }

private:
    // The open list in the box's colours: dark rows, the box's text, the accent on the row under
    // the pointer.
    void dressList()
    {
        // Active and Inactive get the same colours so the list looks the same whether or not it
        // has focus. Disabled text is set apart because setItemVisible disables hidden rows.
        QPalette pal = list_->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(group, QPalette::Base, QColor(0x1E, 0x21, 0x28));
            pal.setColor(group, QPalette::Window, QColor(0x1E, 0x21, 0x28));
            pal.setColor(group, QPalette::Text, text_);
            pal.setColor(group, QPalette::Highlight, QColor(0x00, 0xC2, 0xFF));
            pal.setColor(group, QPalette::HighlightedText, QColor(0x0F, 0x11, 0x15));
        }
        pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x5A, 0x60, 0x6C));
        list_->setPalette(pal);
        list_->setFont(font());
        list_->setFrameShape(QFrame::NoFrame);
        list_->setSpacing(qRound(2 * scale_));
        // The frame that holds the view gets the same palette, so the area around the rows matches
        // them.
        if (QWidget* frame = list_->parentWidget())
            frame->setPalette(pal);
    }

    // Null until the first showPopup. The view is created with the box as its parent.
    QListView* list_ = nullptr;
    QSet<int> hidden_;
    QColor text_ = Qt::white;
    double scale_ = 1;
};

} // namespace

// The inner box is a child that resizeEvent stretches over the whole control. QComboBox::activated
// fires only for user picks, so selectItem sends its own notification.
Combo::Combo(QWidget* parent) : Control(parent), combo_(new ListCombo(this))
{
    combo_->setCursor(Qt::PointingHandCursor);
    applyStyle();
    connect(combo_, &QComboBox::activated, this, [this](int) { sendNotify(notify::ItemSelect); });
}

Control* Combo::getInterface(const QString& className)
{
    return className.compare(QLatin1String("Combo"), Qt::CaseInsensitive) == 0 ? this : Control::getInterface(className);
}

void Combo::applyStyle()
{
    // textColor() is ARGB, and fromRgba keeps its alpha. The font is set only when it differs,
    // because each setFont raises a FontChange that is copied to the list.
    static_cast<ListCombo*>(combo_)->setLooks(QColor::fromRgba(textColor()), scale());
    const QFont font = makeFont(fontId());
    if (combo_->font() != font)
        combo_->setFont(font);
}

bool Combo::setAttribute(const QString& name, const QString& value)
{
    // Attributes that Control rejects stay rejected, except "itemheight", which is accepted and
    // ignored. Any accepted attribute may have changed the colour, font or scale, so the style is
    // applied again.
    if (!Control::setAttribute(name, value))
        return name.compare(QLatin1String("itemheight"), Qt::CaseInsensitive) == 0; // rows size themselves
    applyStyle();
    return true;
}

int Combo::addItem(const QString& text, const QString& userData, bool textIsId)
{
    // The item record and the box row are appended together, which keeps their indices equal. The
    // returned index is the new last row.
    items_.push_back({text, userData, textIsId, true});
    // Id text is resolved now. textIdsChanged rewrites the row when the resource texts change.
    combo_->addItem(textIsId ? Resources::instance().text(text) : text);
    return count() - 1;
}

void Combo::removeAll()
{
    items_.clear();
    combo_->clear();
    static_cast<ListCombo*>(combo_)->clearRows();
}

int Combo::curSel() const { return combo_->currentIndex(); }

bool Combo::selectItem(int index, bool notify)
{
    if (index < 0 || index >= count())
        return false;
    // This is read before setCurrentIndex, so selecting the row that is already current sends no
    // notification even when notify is set.
    const bool changed = combo_->currentIndex() != index;
    combo_->setCurrentIndex(index);
    if (notify && changed)
        sendNotify(notify::ItemSelect);
    return true;
}

// With index -1, currentText() is empty and paintEvent draws no text.
void Combo::selectNone() { combo_->setCurrentIndex(-1); }

QString Combo::itemText(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const Item& i = items_[index];
    // Id text is looked up on each call, so the result follows the current resource texts, not the
    // text shown when the item was added.
    return i.isId ? Resources::instance().text(i.text) : i.text;
}

QString Combo::itemUserData(int index) const { return index >= 0 && index < count() ? items_[index].userData : QString(); }

// A linear search that returns the first item with this user data, or -1 when there is none or the
// list is empty.
int Combo::findUserData(const QString& wanted) const
{
    for (int i = 0; i < count(); ++i)
        if (items_[i].userData == wanted)
            return i;
    return -1;
}

void Combo::setItemVisible(int index, bool visible)
{
    if (index < 0 || index >= count())
        return;
    items_[index].visible = visible;
    // The row stays in the model, so the indices of items_ and the box still match; only its
    // display in the list is hidden.
    static_cast<ListCombo*>(combo_)->setRowHidden(index, !visible);
    // Hidden from the list is not enough: the arrow keys and the wheel step over disabled rows only.
    if (auto* model = qobject_cast<QStandardItemModel*>(combo_->model()))
        if (QStandardItem* item = model->item(index))
            item->setEnabled(visible);
}

bool Combo::itemVisible(int index) const { return index >= 0 && index < count() && items_[index].visible; }

void Combo::textIdsChanged()
{
    // The base call refreshes the tooltip. Only rows whose text is an id are rewritten, each with
    // its freshly resolved text.
    Control::textIdsChanged();
    for (int i = 0; i < count(); ++i)
        if (items_[i].isId)
            combo_->setItemText(i, itemText(i));
}

void Combo::resizeEvent(QResizeEvent*)
{
    // The inner box always fills the control. applyStyle runs here too, picking up the window's
    // current scale.
    combo_->setGeometry(rect());
    applyStyle();
}

} // namespace q9::ui
