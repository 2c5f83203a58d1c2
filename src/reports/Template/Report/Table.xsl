<?xml version="1.0" encoding="UTF-8"?>
<!-- The printed table report: its title and message, then the chosen rows under their headers. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/Report">
    <html>
      <head>
        <title><xsl:value-of select="Description/Properties/Title"/></title>
        <style>
          body { font-family: sans-serif; font-size: 9pt; }
          table { border-collapse: collapse; }
          th, td { border: 1px solid #888; padding: 1px 4px; text-align: left; vertical-align: top; }
          th { background: #ddd; }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="Description/Properties/Title"/></h1>
        <xsl:if test="string(Description/Properties/Message)">
          <p><xsl:value-of select="Description/Properties/Message"/></p>
        </xsl:if>
        <table>
          <tr>
            <xsl:for-each select="ColumnSet/Column">
              <th><xsl:value-of select="@Label"/></th>
            </xsl:for-each>
          </tr>
          <xsl:for-each select="RowSet/Row">
            <tr>
              <xsl:for-each select="*">
                <td><xsl:value-of select="."/></td>
              </xsl:for-each>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
