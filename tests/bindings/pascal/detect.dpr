{ The unit's callback type and DiscernIdCard in a real detection: the
  callback comes on the library's thread with the event and user data it
  was given and can copy the card there; stopping then returns 0. }
program detect;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

uses
  {$IFDEF UNIX}cthreads, cwstring, {$ENDIF}
  SysUtils, recogn;

var
  Calls: Integer = 0;
  SeenEvent, SeenUserData: Integer;
  SeenName: RawByteString;

procedure OnCard(Event, UserData: Integer); cdecl;
begin
  if Calls = 0 then begin
    SeenEvent := Event;
    SeenUserData := UserData;
    SeenName := IdCardText(RECOGN_A_NAME, IdCardType);
  end;
  Inc(Calls);
end;

var
  Waited: Integer;
begin
  if InitIdCard <> 0 then begin
    WriteLn('FAIL  not initialised');
    Halt(1);
  end;
  if DiscernIdCard(OnCard, 42) <> 0 then WriteLn('FAIL  DiscernIdCard');
  Waited := 0;
  while (Calls = 0) and (Waited < 5000) do begin
    Sleep(10);
    Inc(Waited, 10);
  end;
  if StopIdCardDiscern <> 0 then WriteLn('FAIL  StopIdCardDiscern');
  DeinitIdCard;
  WriteLn('calls ', Calls, ', event ', SeenEvent, ', user data ', SeenUserData, ', name ', SeenName);
end.
