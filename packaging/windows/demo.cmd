@echo off
rem Runs the three tools on the sample files of examples\ in a scratch
rem folder, demo\ beside this file, and leaves the new MCS files there:
rem demo\boot.mcs, demo\data-swapped.mcs, demo\data-noswap.mcs, and the map
rem and the page of demo\boot.mcs: demo\map-example.svg, demo\page-example.html.
rem Run it from a copy of the folder in a place that can be written.
setlocal
set "TOOLS=%~dp0"
rem Started by a double click, Explorer runs cmd /c with this file's path
rem and the window closes as soon as it ends: then it waits for a key. From
rem a console, or called by a script, %cmdcmdline% does not name this file
rem with /c, and it ends at once.
set "CLICKED="
set "line=%cmdcmdline%"
if not defined line goto started
set "line=%line:"=%"
call set "rest=%%line:%~f0=%%"
if "%rest%"=="%line%" goto started
if "%line:/c=%"=="%line%" goto started
set "CLICKED=1"
:started
if exist "%TOOLS%demo\" rd /s /q "%TOOLS%demo"
mkdir "%TOOLS%demo"
for %%f in (prom.mcs boot.mem userdata.txt) do copy /y "%TOOLS%examples\%%f" "%TOOLS%demo\" > nul
for %%f in (prom.mcs boot.mem userdata.txt) do if not exist "%TOOLS%demo\%%f" goto unwritable
cd /d "%TOOLS%demo"

call :run mcsboot boot.mem prom.mcs boot.mcs
call :run mcsdata userdata.txt prom.mcs data-swapped.mcs
call :run mcsdata userdata.txt prom.mcs data-noswap.mcs -noswap

echo The last records of demo/boot.mcs:
call :tail boot.mcs 8
echo The last records of demo/data-noswap.mcs:
call :tail data-noswap.mcs 3

echo.
call :run mcsinfo --map map-example.svg --html page-example.html boot.mcs
echo The map and the page of demo/boot.mcs: demo/map-example.svg, demo/page-example.html
call :done
exit /b 0

:unwritable
echo demo.cmd: cannot copy the samples to %TOOLS%demo, run it in a folder that can be written
call :done
exit /b 1

rem done: waits for a key when started by a double click.
:done
if defined CLICKED pause
exit /b 0

rem run TOOL ARGUMENTS...: shows the command, runs it, shows its exit status.
:run
echo $ %*
set "tool=%~1"
set "arguments="
:arguments
shift
if "%~1"=="" goto go
set "arguments=%arguments% %1"
goto arguments
:go
"%TOOLS%%tool%.exe"%arguments%
set "status=%errorlevel%"
echo.
echo (exit status %status%)
echo.
exit /b 0

rem tail FILE COUNT: shows the last COUNT lines of FILE.
:tail
set /a lines=0
for /f "usebackq delims=" %%l in ("%~1") do set /a lines+=1
set /a skip=lines-%2
set "from="
if %skip% gtr 0 set "from=skip=%skip% "
for /f "usebackq %from%delims=" %%l in ("%~1") do echo %%l
exit /b 0
