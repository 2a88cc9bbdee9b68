// The base of every form and control: one window, its place in its parent, its text, font and colour.
//
// A control belongs to its parent, which frees its children when it goes. Standard system controls
// report to their parent window; the parent (always a window of this library) hands each notification
// to the control it came from. Every window procedure of the library catches what the handlers throw
// and hands it to the application object's handler: no exception crosses into the system.
#pragma once

#include "app/winkit/graphics.h"

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TWinControl {
public:
    explicit TWinControl(TWinControl* parent);
    virtual ~TWinControl();
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;

    HWND Handle() const { return m_handle; }
    TWinControl* Parent() const { return m_parent; }
    // The form this control lies on (the form itself for a form).
    TForm* ParentForm();
    const std::vector<TWinControl*>& Controls() const { return m_children; }
    // The control of a window of this library, or null.
    static TWinControl* FromHandle(HWND window);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    int ClientWidth() const;
    int ClientHeight() const;
    // Position relative to the parent's client area (to the screen for a form).
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    int Right() const { return Left() + Width(); }
    int Bottom() const { return Top() + Height(); }

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);

    bool Visible() const;
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // The child window id, by which a program driving the window finds the control.
    void SetControlId(int id);
    void SetFocus();
    // Marks the control and its children for painting; Repaint paints them at once.
    void Invalidate();
    void Repaint();

    // The window text (a caption or an edit's text).
    std::wstring Text() const;
    virtual void SetText(const std::wstring& text);
    std::wstring Caption() const { return Text(); }
    void SetCaption(const std::wstring& caption) { SetText(caption); }

    // The control's font; until one is set it uses its parent's.
    const TFont& Font() const;
    virtual void SetFont(const TFont& font);
    HFONT FontHandle() const;
    TColor Color() const { return m_color; }
    virtual void SetColor(TColor color);
    TCursor Cursor = crDefault;
    int Tag = 0;

    std::function<void()> OnResize;

    // Lays out the aligned children in the client area, in the order they were made.
    void Realign();

protected:
    // Makes the window: a system class, or one of this library's own (registered on first use, with
    // WindowProc as its procedure).
    void CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle, const std::wstring& text, HWND owner = nullptr);
    static void RegisterOwnClass(const wchar_t* className, UINT classStyle = CS_HREDRAW | CS_VREDRAW,
                                 HBRUSH background = nullptr);
    void SetStyle(DWORD add, DWORD remove);

    // The window procedure of this library's own windows; the default routes notifications of child
    // controls, colours, cursors and resizing, then calls DefaultHandler.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);

    // Notifications of this control, handed on by its parent.
    virtual void HandleCommand(WORD code, WORD id) {}
    virtual LRESULT HandleNotify(NMHDR* header) { return 0; }
    virtual void HandleScroll(WORD code) {}
    // Text colour and background of a static-like child drawn on this control.
    virtual HBRUSH ChildColors(TWinControl* child, HDC dc);
    // Called after the window's size changed (OnResize follows).
    virtual void Resized();

    void AddChild(TWinControl* child);
    void RemoveChild(TWinControl* child);

private:
    static LRESULT CALLBACK OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyFont();

    HWND m_handle = nullptr;
    TWinControl* m_parent;
    std::vector<TWinControl*> m_children;
    TAlign m_align = alNone;
    TColor m_color = clBtnFace;
    std::unique_ptr<TFont> m_font;
    std::unique_ptr<TFontHandle> m_fontHandle;
    std::unique_ptr<TBrushHandle> m_brush;
    bool m_destroying = false;
};
