/*
 * CObject's own run-time record has no factory, so CreateObject on it returns NULL.
 */
#include "CObject.h"

CRuntimeClass CObject::classCObject = { "CObject", nullptr };

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

CObject::CObject() {}
CObject::~CObject() {}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &CObject::classCObject;
}
