// The proportional link between the output width and height: while the check
// box is ticked, typing one side makes the dialog show the other so that the
// size keeps the proportions of the reference size taken at the last click.
#include "ConverterDlg.h"
#include "ConverterText.h"
#include <climits>

namespace {

// Scales the other side: ratio = reference of this side / typed value,
// result = reference of the other side / ratio, rounded to the nearest integer
// with an exact half going down and negative values truncated toward zero.
// Returns false when the link must leave the other side alone.
bool ScaleOtherSide(int typed, int refThis, int refOther, int* result)
{
    if (typed <= 0)
        return false;
    double ratio = static_cast<double>(refThis) / typed;
    if (!(ratio > 0.0) || ratio == 1.0)
        return false;
    double other = refOther / ratio;
    if (!(other > static_cast<double>(INT_MIN) - 1.0 && other < static_cast<double>(INT_MAX)))
        return false; // not representable: leave the field as it is
    int rounded = static_cast<int>(other);
    if (other - rounded > 0.5)
        rounded = static_cast<int>(other + 1.0);
    *result = rounded;
    return true;
}

// Called when the user has typed into one size field: while the link is on,
// shows the matching value in the other field. A change with no focus in the
// dialog comes from the dialog filling its fields, one with the focus in the
// other field from that field's handler writing this one; both are ignored.
void FollowTypedSide(CEdit& typed, CEdit& other, CButton& link, int refTyped, int refOther)
{
    HWND focus = ::GetFocus();
    if (focus == NULL || focus == other.GetSafeHwnd())
        return;
    int value = ReadNumberField(typed);
    if ((link.GetCheck() & (BST_CHECKED | BST_INDETERMINATE)) == 0)
        return;
    int result;
    if (!ScaleOtherSide(value, refTyped, refOther, &result))
        return;
    TCHAR text[16];
    ::wsprintf(text, TEXT("%d"), result);
    other.SetWindowText(text);
}

} // namespace

void CConverterDlg::OnProportional()
{
    refWidth = ReadNumberField(m_editWidth);
    refHeight = ReadNumberField(m_editHeight);
}

void CConverterDlg::OnChangeWidth()
{
    FollowTypedSide(m_editWidth, m_editHeight, m_checkProportional, refWidth, refHeight);
}

void CConverterDlg::OnChangeHeight()
{
    FollowTypedSide(m_editHeight, m_editWidth, m_checkProportional, refHeight, refWidth);
}
