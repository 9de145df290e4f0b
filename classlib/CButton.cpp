/*
 * Thin wrappers that send button messages to m_hWnd and return their results unchanged.
 */
#include "CButton.h"

CButton::CButton() {}
CButton::~CButton() {}

int CButton::GetCheck() const { return (int)::SendMessage(m_hWnd, BM_GETCHECK, 0, 0); }
void CButton::SetCheck(int nCheck) { ::SendMessage(m_hWnd, BM_SETCHECK, (WPARAM)nCheck, 0); }
UINT CButton::GetState() const { return (UINT)::SendMessage(m_hWnd, BM_GETSTATE, 0, 0); }
