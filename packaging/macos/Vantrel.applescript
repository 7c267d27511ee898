-- Vantrel.app: the handler of "vantrel:" links on macOS. The browser hands the link over as an
-- Apple event; the applet starts the installed vantrel command with the link as its one
-- argument. vantrel shows its own notification for the result, so the applet stays silent.

property vantrelCandidates : {"/opt/homebrew/bin/vantrel", "/usr/local/bin/vantrel"}

on open location theLink
	set vantrelPath to my findVantrel()
	if vantrelPath is missing value then
		activate
		display alert "vantrel が見つかりません" message "macOS 用パッケージ（vantrel-<バージョン>-macos-universal.tar.gz）を展開し、ターミナルで sudo sh install.sh を実行してインストールしてください（手順は README.ja.md の「インストール」の「macOS」）。" as critical
		return
	end if
	try
		-- "quoted form of" makes each text one shell word, whatever the link holds.
		do shell script quoted form of vantrelPath & " " & quoted form of theLink & " >/dev/null 2>&1"
	end try
end open location

on run
	activate
	display dialog "Vantrel は vantrel: リンクを受け取るアプリです。ブラウザのブックマークレットから使ってください。" buttons {"OK"} default button "OK"
end run

on findVantrel()
	repeat with candidate in vantrelCandidates
		try
			do shell script "test -x " & quoted form of (candidate as text)
			return candidate as text
		end try
	end repeat
	return missing value
end findVantrel
