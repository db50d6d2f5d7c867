@echo off
rem Starts fwcalc.exe with the console on code page 932 (Shift_JIS), so that
rem its prompts read as Japanese, and puts the previous code page back when
rem it ends, with its exit status. Its standard input and output are left as
rem they are: fwcalc.cmd < in.txt > out.txt works as fwcalc.exe does.
setlocal
set "fwcalc_cp="
rem chcp says "Active code page: 850" in the system's language, sometimes
rem with a full stop after the number: the last word, without its stop.
for /f "tokens=*" %%a in ('chcp') do for %%b in (%%a) do set "fwcalc_cp=%%b"
if defined fwcalc_cp set "fwcalc_cp=%fwcalc_cp:.=%"
chcp 932 >nul 2>&1
"%~dp0fwcalc.exe"
set "fwcalc_status=%errorlevel%"
if defined fwcalc_cp chcp %fwcalc_cp% >nul 2>&1
endlocal & exit /b %fwcalc_status%
