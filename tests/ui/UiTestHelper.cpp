// The dialog tests use the same helpers as the widget tests; each test folder links the
// *Helper.cpp files of its own folder, so this one brings the shared ones in.
#include "widgets/WidgetTestHelper.cpp"
