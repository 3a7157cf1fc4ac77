// The common base of every engine panel.
#pragma once

#include <QWidget>

class TKivoCustomPanel : public QWidget {
public:
    explicit TKivoCustomPanel(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    // A hosted render panel calls this on its host when an input or idle pass moved its scroll
    // offsets; it may come from the render thread. Nothing here.
    virtual void KivoUpdate() { }
};
