#pragma once

#include <QtGlobal>

// Lazily created, never destroyed single instance of T. GUI thread only, no locking.
template <typename T>
class Singleton
{
public:
    static T *instance()
    {
        if (!m_pInstance) {
            m_pInstance = new T;
            Q_ASSERT_X(m_pInstance != 0, "initServices/singleton", "m_pInstance != 0");
        }
        return m_pInstance;
    }

private:
    Singleton() = delete;
    static T *m_pInstance;
};

template <typename T>
T *Singleton<T>::m_pInstance = nullptr;
