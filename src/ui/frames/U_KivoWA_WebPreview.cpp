/*
 * Builds a toolbar with a single refresh action and forwards its click to the assigned callback.
 * Since accept refuses every node, SetNode leaves FNode null and just hands the node on to the
 * base class.
 */
#include "U_KivoWA_WebPreview.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

TKivoWA_WebPreview::TKivoWA_WebPreview(QWidget* parent)
    : TKivoW_AttributeFrame(parent)
{
    NameFrame();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tb_preview = new QToolBar(this);
    tb_preview->setObjectName(QStringLiteral("tb_preview"));
    tb_preview->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    xi_refresh = tb_preview->addAction(
        style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Refresh"));
    xi_refresh->setObjectName(QStringLiteral("xi_refresh"));
    connect(xi_refresh, &QAction::triggered, this, &TKivoWA_WebPreview::xi_refreshClick);
    layout->addWidget(tb_preview);
    // The stretch takes the remaining height, which keeps the toolbar at the top.
    layout->addStretch(1);
}

void TKivoWA_WebPreview::SetNode(TKivo_Node* node)
{
    if (accept(node))
        FNode = node;
    TKivoW_AttributeFrame::SetNode(node);
}

bool TKivoWA_WebPreview::accept(TKivo_Node*)
{
    return false;
}

void TKivoWA_WebPreview::xi_refreshClick()
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (FOnRefresh)
        FOnRefresh(xi_refresh);
}
