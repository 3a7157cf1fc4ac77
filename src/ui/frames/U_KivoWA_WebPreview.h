// The frame shown on the view-mode panel while the thumbnail panel shows the local web preview:
// one "Refresh" button that builds the preview again. It edits no node.
#pragma once

#include <functional>

#include "U_KivoW_AttributeFrame.h"

class QAction;
class QToolBar;

class TKivoWA_WebPreview : public TKivoW_AttributeFrame {
    Q_OBJECT
public:
    // The frame's notify event: the toolbar button clicked is the sender.
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    static constexpr const char* kClassName = "TKivoWA_WebPreview";
    const char* ClassName() const override { return kClassName; }

    explicit TKivoWA_WebPreview(QWidget* parent = nullptr);

    // The frame accepts no node, so it never stores one: the panel shows it by position.
    void SetNode(TKivo_Node* node) override;
    TKivo_Node* GetNode() const override { return FNode; }
    bool accept(TKivo_Node* node) override;

    // Raised by "Refresh"; nothing happens while it is unassigned.
    const TNotifyEvent& OnRefresh() const { return FOnRefresh; }
    void SetOnRefresh(TNotifyEvent event) { FOnRefresh = std::move(event); }

    void xi_refreshClick();

    QToolBar* tb_preview = nullptr;
    QAction* xi_refresh = nullptr;

private:
    TKivo_Node* FNode = nullptr;
    TNotifyEvent FOnRefresh;
};
