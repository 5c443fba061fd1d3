@echo off
rem build.cmd [FOLDER]: the PROM image of an FPGA build gets the boot
rem loader's software, then the user data, and mcsinfo checks that the new
rem image holds both. FOLDER (default: the current folder) holds
rem   fpga.mcs       the PROM image of the FPGA build
rem   program.mem    the boot loader's software, as a memory file
rem   user_data.txt  the user data
rem and gets boot.mcs and final.mcs; it must be a folder that can be
rem written, and only one run at a time may work in it. The tools are taken
rem from the folder named by MCSTOOLS, or else from the folder of this file.
rem Exit status 0 when final.mcs is complete and checked, 1 otherwise.
setlocal
if not defined MCSTOOLS set "MCSTOOLS=%~dp0."
if not "%~1"=="" if not exist "%~1\" (
    echo build.cmd: there is no folder %~1
    exit /b 1
)
if not "%~1"=="" cd /d "%~1"

rem Remove the results of an earlier run, so that none is taken for new.
del /q boot.mcs final.mcs 2> nul
if not exist fpga.mcs (
    echo build.cmd: no fpga.mcs in %CD%
    exit /b 1
)

"%MCSTOOLS%\mcsboot.exe" program.mem fpga.mcs boot.mcs
if errorlevel 1 goto failed
if not exist boot.mcs goto failed

"%MCSTOOLS%\mcsdata.exe" user_data.txt boot.mcs final.mcs
if errorlevel 1 goto failed
if not exist final.mcs goto failed

"%MCSTOOLS%\mcsinfo.exe" --verify-boot program.mem final.mcs
if errorlevel 1 goto failed
"%MCSTOOLS%\mcsinfo.exe" --verify-data user_data.txt final.mcs
if errorlevel 1 goto failed

echo final.mcs is ready
exit /b 0

:failed
echo build.cmd: FAILED, final.mcs is not to be used
del /q final.mcs 2> nul
exit /b 1
