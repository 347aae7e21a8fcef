#pragma once

#include <functional>

class QWidget;

// The list of import rules with its Add, Edit and Delete commands, as the
// import assistants show it on their filter pages. The configuration page's
// filter editors register the real list at start-up; until one is registered
// the assistants show the rules read-only.
namespace ImportFilterPage {

// Makes the list as a child of parent, filled from the open data file. The
// assistant makes it when it enters its filter page and sizes it to the area
// the page gives it.
using FilterListFactory = std::function<QWidget *(QWidget *parent)>;
void RegisterFilterListFactory(FilterListFactory factory);

// The registered list, or the read-only one.
QWidget *CreateFilterList(QWidget *parent);

} // namespace ImportFilterPage
