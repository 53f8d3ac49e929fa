#pragma once

// Shared by the form-fit tests: whether each text a widget shows fits the room the style leaves
// it in the widget's font.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QWidget>

namespace formfit {

// Width the widget leaves for one line of its text, or -1 when it shows no plain text.
inline int textRoom(QWidget *w)
{
    QStyle *style = w->style();
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->wordWrap() || label->textFormat() == Qt::RichText)
            return -1;
        int indent = label->indent();
        if (indent < 0)
            indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        return label->contentsRect().width() - 2 * label->margin() - indent;
    }
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        return style->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).width();
    }
    if (auto *radio = qobject_cast<QRadioButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(radio);
        opt.text = radio->text();
        return style->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio).width();
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        int room = button->width() - 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                   - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
        return room;
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        // The item text is drawn one pixel in from each side of the edit field.
        return style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).width() - 2;
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.textAlignment = group->alignment();
        const QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        return group->width() - 2 * qMax(0, label.left());
    }
    return -1;
}

inline QStringList shownTexts(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->pixmap(Qt::ReturnByValue).isNull() ? QStringList(label->text()) : QStringList();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return QStringList(button->text());
    if (auto *group = qobject_cast<QGroupBox *>(w))
        return QStringList(group->title());
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    return {};
}

// "name: «text» needs N px, has M" for a text that does not fit.
inline QString misfit(QWidget *w, const QString &shown)
{
    QString text = shown;
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w))
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (text.isEmpty() || Qt::mightBeRichText(text))
        return {};
    const int room = textRoom(w);
    if (room < 0)
        return {};
    // A text with line breaks of its own must fit line by line.
    const QFontMetrics metrics(w->font());
    int need = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        need = qMax(need, metrics.horizontalAdvance(line));
    if (need <= room)
        return {};
    return QStringLiteral("%1: «%2» needs %3 px, has %4").arg(w->objectName(), text).arg(need).arg(room);
}

} // namespace formfit
