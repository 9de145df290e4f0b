/*
 * Wraps an HMENU. FromHandle keeps one CMenu per handle in a thread-local map, so repeated lookups
 * of a handle return the same pointer. AppendMenu and GetMenuItemCount pass m_hMenu straight to
 * the Win32 calls.
 */
#include "CMenu.h"
#include <map>
#include <memory>

CMenu::CMenu() : m_hMenu(NULL) {}
CMenu::~CMenu() {}

HMENU CMenu::GetSafeHmenu() const { return m_hMenu; }
CMenu::operator HMENU() const { return m_hMenu; }

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    // One wrapper per handle and thread, kept until the thread ends.
    static thread_local std::map<HMENU, std::unique_ptr<CMenu>> temps;
    // operator[] adds an empty entry for a new handle, which the check below fills; later calls
    // with that handle reuse it.
    std::unique_ptr<CMenu>& p = temps[hMenu];
    if (!p)
    {
        p.reset(new CMenu);
        p->m_hMenu = hMenu;
    }
    return p.get();
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

UINT CMenu::GetMenuItemCount() const
{
    return (UINT)::GetMenuItemCount(m_hMenu);
}
