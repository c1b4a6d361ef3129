#pragma once
class QComboBox;
class QWidget;

namespace vx {

// User-font tab.
struct FontTab {
    QComboBox* CboEditFont = nullptr;
    void build(QWidget* page);
};

}  // namespace vx
