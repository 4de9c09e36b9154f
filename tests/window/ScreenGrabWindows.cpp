/*
 * Implements ScreenGrab on Windows. ignoreProtocolErrors does nothing. grabRootArea copies the
 * top-left width × height area of the screen through GDI into a memory bitmap and returns opaque
 * 0xAARRGGBB pixels, row by row from the top. The screen DC, the memory DC and the DIB section are
 * released before each return that follows their creation. error is set only when the function
 * returns false.
 */
#include "ScreenGrab.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The same reading back on Windows, through GDI: a copy of the screen's device context.
namespace ScreenGrab
{
    void ignoreProtocolErrors()
    {
    }

    bool grabRootArea (int width, int height, std::vector<std::uint32_t>& pixels, std::string& error)
    {
        auto* screen = GetDC (nullptr);

        if (screen == nullptr)
        {
            error = "no screen device context";
            return false;
        }

        if (GetDeviceCaps (screen, HORZRES) < width || GetDeviceCaps (screen, VERTRES) < height)
        {
            ReleaseDC (nullptr, screen);
            error = "the screen is smaller than " + std::to_string (width) + " x " + std::to_string (height);
            return false;
        }

        // A top-down 32-bit DIB: each pixel is 0x00RRGGBB in memory order B, G, R, 0.
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so row 0 is the screen's top row and the
        // pixels come out in the y * width + x order callers index.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;

        void* bits = nullptr;
        auto* memory = CreateCompatibleDC (screen);
        auto* bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bool copied = false;

        if (bitmap != nullptr)
        {
            auto* previous = SelectObject (memory, bitmap);
            copied = BitBlt (memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != 0;
            // Flushes GDI's batch so the blit has finished writing into bits before the loop reads
            // them.
            GdiFlush();

            if (copied)
            {
                const auto* source = static_cast<const std::uint32_t*> (bits);
                pixels.resize ((size_t) width * (size_t) height);

                // A BI_RGB DIB's fourth byte is not alpha, so it is masked off and full opacity is
                // set instead: 0x00150a24 becomes 0xff150a24.
                for (size_t i = 0; i < pixels.size(); ++i)
                    pixels[i] = 0xff000000u | (source[i] & 0x00ffffffu);
            }

            // The previous object is selected back first, because a bitmap still selected into a
            // DC cannot be deleted.
            SelectObject (memory, previous);
            DeleteObject (bitmap);
        }

        DeleteDC (memory);
        ReleaseDC (nullptr, screen);

        if (! copied)
            error = "could not copy the screen";

        return copied;
    }
}
