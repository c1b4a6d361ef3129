#include "FontTab.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace vx {

void FontTab::build(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    CboEditFont = new QComboBox(page);
    CboEditFont->setObjectName(QStringLiteral("CboEditFont"));
    CboEditFont->addItems({QStringLiteral("Font A"), QStringLiteral("Font B"), QStringLiteral("Font C")});
    v->addWidget(CboEditFont);
    v->addStretch();
}

}  // namespace vx
