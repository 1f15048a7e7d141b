// Where a form's control goes when its text needs more room than the layout
// gives: the layout's own place while the text fits, else wider into the room
// its row leaves, never over a neighbour.

#include "app/window/form_fit.h"

#include <gtest/gtest.h>

namespace {

TEST(FormFit, AControlGrowsIntoTheRoomItsRowLeaves) {
  struct Case {
    const char* what;
    TComponent component;
    int needed;
    int left, width;
  };
  const Case cases[] = {
      {"fits: the layout's own", TComponent::kLabel2, 33, 156, 33},
      {"narrower: the layout's own", TComponent::kLabel2, 10, 156, 33},
      // Its spin edit begins at 197: the label grows up to a gap before it, then left.
      {"wider: grows right", TComponent::kLabel2, 37, 156, 37},
      {"wider still: moves left", TComponent::kLabel2, 50, 143, 50},
      // The port's spin edit ends at 113: no further left than a gap after it.
      {"too wide: cut between its neighbours", TComponent::kLabel2, 200, 117, 76},
      // The grid begins at 149 beside the value buttons: up to it, then left.
      {"a button grows up to the grid, then left", TComponent::kSNButton, 130, 15, 130},
      {"a button wider still is cut at the form's edge", TComponent::kSNButton, 300, 8, 137},
      // Nothing else in its row: up to the form's edge.
      {"the check box", TComponent::kUseAddrCheckBox, 300, 17, 300},
      {"the check box to the form's edge", TComponent::kUseAddrCheckBox, 500, 8, 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TSpan span = FitSpan(c.component, c.needed);
    EXPECT_EQ(span.left, c.left);
    EXPECT_EQ(span.width, c.width);
  }
}

}  // namespace
